#include "soap_traffic_log.h"

#include "soap_log.h"
#include "soap_traffic_masker.h"

#include <stdsoap2.h>

#include <new>

namespace loyalty {

namespace {

const char kPluginId[] = "QOR-SOAP-TRAFFIC/1.0";

// One direction of the traffic.
struct Direction
{
    CSoapTrafficMasker masker;
    // Whether this message's bytes are masked and logged.
    bool logged = false;
};

struct Traffic
{
    int (*fsend)(struct soap*, const char*, size_t);
    size_t (*frecv)(struct soap*, char*, size_t);
    Direction sent;
    Direction received;
    // Whether the last bytes went out: the next received ones begin an
    // answer, the next sent ones after an answer a new request.
    bool lastSent = false;
};

Traffic* TrafficOf(struct soap* soap)
{
    return static_cast<Traffic*>(soap_lookup_plugin(soap, kPluginId));
}

// Nothing is masked while nobody hears the traffic. Logging starts again
// only with a message, and with a masker of its own, so that a secret cut
// by the switch is never shown in part.
void Log(struct soap* soap, const char* channel, Direction& direction, bool starts, const char* bytes, size_t length)
{
    const bool heard = SoapLogHeard(soap);
    if (heard && starts && !direction.logged) {
        direction.masker = CSoapTrafficMasker();
        direction.logged = true;
    }
    if (!heard) direction.logged = false;
    if (!direction.logged) return;
    const std::string text = direction.masker.Feed(bytes, length);
    if (text.empty()) return;
    const SoapLogTarget target = {channel, soap};
    SoapLogWrite(&target, text.data(), text.size());
}

int Send(struct soap* soap, const char* bytes, size_t length)
{
    Traffic* traffic = TrafficOf(soap);
    Log(soap, "Send", traffic->sent, !traffic->lastSent, bytes, length);
    traffic->lastSent = true;
    return traffic->fsend(soap, bytes, length);
}

size_t Receive(struct soap* soap, char* buffer, size_t length)
{
    Traffic* traffic = TrafficOf(soap);
    const size_t received = traffic->frecv(soap, buffer, length);
    if (received > 0) {
        Log(soap, "Recv", traffic->received, traffic->lastSent, buffer, received);
        traffic->lastSent = false;
    }
    return received;
}

void Delete(struct soap* soap, struct soap_plugin* plugin)
{
    auto* traffic = static_cast<Traffic*>(plugin->data);
    soap->fsend = traffic->fsend;
    soap->frecv = traffic->frecv;
    delete traffic;
}

int Create(struct soap* soap, struct soap_plugin* plugin, void*)
{
    auto* traffic = new (std::nothrow) Traffic{soap->fsend, soap->frecv, {}, {}, false};
    if (traffic == nullptr) return SOAP_EOM;
    plugin->id = kPluginId;
    plugin->data = traffic;
    plugin->fcopy = nullptr;
    plugin->fdelete = &Delete;
    soap->fsend = &Send;
    soap->frecv = &Receive;
    return SOAP_OK;
}

}  // namespace

int RegisterSoapTrafficLog(struct soap* soap)
{
    return soap_register_plugin_arg(soap, &Create, nullptr);
}

}  // namespace loyalty
