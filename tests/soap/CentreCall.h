// One operation call received by the test processing centre, as decoded.
#pragma once

// The client's code first: the centre's generated declarations (namespace
// qor_centre) leave the SOAP envelope types to it.
#include "soapH.h"
#include "qor_centreStub.h"

#include <string>
#include <variant>

namespace qor_test {

// The decoded request of a call: the pointer type of the operation's
// request (null when the request element was absent), or the echo text.
using CentreRequest =
    std::variant<std::string, const qor_centre::ns1__AuthRequestData*, const qor_centre::ns1__LinkRequestData*,
                 const qor_centre::ns1__TransactionData*, const qor_centre::ns1__InfoRequestData*,
                 const qor_centre::ns1__BatchRequestData*, const qor_centre::ns1__RefundRequestData*,
                 const qor_centre::ns1__DirectRequestData*, const qor_centre::ns1__CardholderRequestData*,
                 const qor_centre::ns1__AuthDealsRequestData*, const qor_centre::ns1__IssueDealRequestData*>;

struct CentreCall
{
    std::string operation;   // for example "authPoints"
    std::string soapAction;  // the SOAPAction the client sent
    CentreRequest request;   // owned by the centre until ClearCalls or its end
};

}  // namespace qor_test
