#include "soap_traffic_log.h"

#include "soap_log.h"
#include "soap_traffic_masker.h"

#include <stdsoap2.h>

#include <new>

namespace loyalty {

namespace {

const char kPluginId[] = "QOR-SOAP-TRAFFIC/1.0";

struct Traffic
{
    int (*fsend)(struct soap*, const char*, size_t);
    size_t (*frecv)(struct soap*, char*, size_t);
    CSoapTrafficMasker sent;
    CSoapTrafficMasker received;
};

Traffic* TrafficOf(struct soap* soap)
{
    return static_cast<Traffic*>(soap_lookup_plugin(soap, kPluginId));
}

void Log(struct soap* soap, const char* channel, CSoapTrafficMasker& masker, const char* bytes, size_t length)
{
    const std::string text = masker.Feed(bytes, length);
    if (text.empty()) return;
    const SoapLogTarget target = {channel, soap};
    SoapLogWrite(&target, text.data(), text.size());
}

int Send(struct soap* soap, const char* bytes, size_t length)
{
    Traffic* traffic = TrafficOf(soap);
    Log(soap, "Send", traffic->sent, bytes, length);
    return traffic->fsend(soap, bytes, length);
}

size_t Receive(struct soap* soap, char* buffer, size_t length)
{
    Traffic* traffic = TrafficOf(soap);
    const size_t received = traffic->frecv(soap, buffer, length);
    if (received > 0) Log(soap, "Recv", traffic->received, buffer, received);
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
    auto* traffic = new (std::nothrow) Traffic{soap->fsend, soap->frecv, {}, {}};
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
