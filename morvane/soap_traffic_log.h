// "Send" and "Recv" lines of the SOAP log. Debian's gSOAP runtime is built
// without debugging, so its own debug lines and hex dumps never come; the
// traffic is taken by wrapping the context's send and receive functions.
#pragma once

struct soap;

namespace loyalty {

// Wraps the context's fsend and frecv (as gSOAP plugin "QOR-SOAP-TRAFFIC/1.0")
// so that every block sent or received goes to SoapLogWrite with channel
// "Send" or "Recv", masked by a CSoapTrafficMasker of its direction, while
// the context's writer is heard (SoapLogHeard); once it was not, from the
// next message of that direction on. The plugin ends with the context,
// which gets its functions back. Returns the runtime's plugin registration
// result (SOAP_OK).
int RegisterSoapTrafficLog(struct soap* soap);

}  // namespace loyalty
