// What the test processing centre answers to one operation.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qor_test {

// A SOAP 1.1 fault in place of the answer.
struct CentreFault
{
    std::string code = "SOAP-ENV:Server";
    std::string text;
    std::string detail;  // literal XML of the detail's content; empty: no detail
};

// The scripted reply of one operation. Without a script an operation
// answers status 0 "OK" with no further content, and echo returns its text.
struct CentreReply
{
    int statusCode = 0;             // the answer's status code
    std::string statusText = "OK";  // its description; empty: none
    // XML of the answer's own children, read into the answer before the
    // status is set (for example "<pcId>77</pcId><chequeMessage>x</chequeMessage>");
    // for echo, the text to answer with instead of the request's.
    std::string content;
    std::optional<CentreFault> fault;    // answer with this fault instead
    std::chrono::milliseconds delay{0};  // wait this long before answering
    bool hold = false;                   // then wait until the test releases it
    bool dropConnection = false;         // close the connection without answering
    bool trickle = false;                // send the answer one byte a second
    bool omitAnswer = false;             // the answer element without its member ("response" or "status")
    bool omitStatus = false;             // the answer without its status (refund, issue, deals: without
                                         // authRes unless the content brings one)
    int httpStatus = 0;                  // non-zero: answer with this HTTP status ...
    std::string httpBody;                // ... and this text/plain body instead of SOAP
    // Answer only a part and close: ResetMidReply sends the HTTP header and
    // the start of the envelope, then resets the connection; TruncatedTlsRecord
    // writes the first bytes of a TLS record under the TLS layer, then closes.
    enum class Cut
    {
        None,
        ResetMidReply,
        TruncatedTlsRecord
    };
    Cut cut = Cut::None;
};

}  // namespace qor_test
