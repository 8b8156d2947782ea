// The client's online operations as one table, made from the online rows of
// morvane_operations.def: each names the trace title, the dump elements, the
// SOAP operation, the builder of its request and the reader of its answer.
// CMorvane runs every row on one road.
#pragma once

#include "request_builder.h"
#include "response_reader.h"
#include "soap_client.h"

namespace loyalty {

// How a row ends.
enum OnlineOutcome
{
    // The answer is the response object's: dumped only when read without
    // failure, and a positive reader result (a negative status) counts as 0.
    kReadIntoResponse = 0,
    // The response is dumped whatever the reader gave.
    kDumpAlways = 1,
    // The reader's result is the operation's, positive ones included.
    kStatusIsResult = 2,
};

template <class Request, class SoapRequest, class Wrapper, class Answer, class Response>
struct COnlineOperation
{
    using RequestType = Request;
    using SoapRequestType = SoapRequest;
    using WrapperType = Wrapper;
    using ResponseType = Response;

    const char* title;
    const char* requestDump;
    const char* responseDump;  // NULL: no response dump
    int (SoapProxy::*call)(const char*, const char*, SoapRequest*, Wrapper&);
    int (CRequestBuilder::*build)(Request*, SoapRequest*);
    Answer* Wrapper::*answer;  // the wrapper's member holding the answer
    int (CResponseReader::*read)(Answer*, Response*);
    int outcome;  // OnlineOutcome bits
};

template <class Request, class SoapRequest, class Wrapper, class Answer, class Response>
constexpr COnlineOperation<Request, SoapRequest, Wrapper, Answer, Response> Online(
    const char* title, const char* requestDump, const char* responseDump,
    int (SoapProxy::*call)(const char*, const char*, SoapRequest*, Wrapper&),
    int (CRequestBuilder::*build)(Request*, SoapRequest*), Answer* Wrapper::*answer,
    int (CResponseReader::*read)(Answer*, Response*), int outcome)
{
    return {title, requestDump, responseDump, call, build, answer, read, outcome};
}

namespace online {

using B = CRequestBuilder;
using R = CResponseReader;

// kName for each online row of morvane_operations.def.
#define MORVANE_ONLINE(version, name, parameters, arguments, stub, response, title, requestDump, responseDump, build, \
                       call, answer, read, outcome)                                                                   \
    inline constexpr auto k##name = Online(title, requestDump, responseDump, &SoapProxy::call, &B::build,             \
                                           &ns1__##call##Response::answer, &R::read, outcome);
#include "morvane_operations.def"

}  // namespace online

}  // namespace loyalty
