// Exchanges with the test centre that every form of the client must come
// through alike: the SOAP client base under test and the client object of
// the module. Each checks with gtest expectations.
#pragma once

#include "TestCentre.h"
#include "support/LogCapture.h"

#include <chrono>
#include <functional>
#include <vector>

namespace qor_test {

// Runs call on a thread of its own and gives its result. A call still
// running after `watchdog` cannot be stopped: the test program then ends,
// failed, saying `what` hung, rather than stalling the run.
int Bounded(const char* what, std::chrono::seconds watchdog, std::function<int()> call);

// The centre answers echo with a server fault, HTTP 503, a dropped
// connection and an answer later than the client's 1 s receive limit:
// -507 with the detail "%s (%s)", -480 without detail, -509 twice with the
// end-of-input text. echo sends one echo; lastErrorText is the client's.
void ExpectFailureCodes(TestCentre& centre, const std::function<int()>& echo,
                        const std::function<const char*(int)>& lastErrorText);

// The processing centre misbehaving towards an echo, with the client's
// receive limit at kMisbehaviourRecvLimit seconds, and what the echo gives.
struct CentreMisbehaviour
{
    const char* name;
    CentreReply reply;       // the centre's answer
    const char* serverFile;  // the centre's key and certificate, of the test certificates
    const char* keyFile;     // the client's PKCS#12 file
    const char* caFile;      // the CA file the client trusts; empty: the chain of its PKCS#12 file
    int code;
};
constexpr int kMisbehaviourRecvLimit = 1;

// Runs every misbehaviour against a centre of its own, started for the row
// and scripted with its reply: echo(centre, row) sends one echo, configured
// as the row says, and gives its result, which must be the row's code.
void ExpectMisbehaviourCodes(const std::function<int(TestCentre&, const CentreMisbehaviour&)>& echo);

// disable runs on another thread half a second into an echo that the centre
// answers after 3 s: the echo fails at once with -582, and the log shows the
// socket created, shut down, connections refused and the socket closed, in
// that order.
void ExpectEchoCutByDisable(TestCentre& centre, const test_support::CLogCapture& log, const std::function<int()>& echo,
                            const std::function<void()>& disable);

}  // namespace qor_test
