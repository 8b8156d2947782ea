// The listening socket of the loopback peers that stand in the centre's place.
#pragma once

#include <string>

namespace qor_test {

// A TCP listener on 127.0.0.1 at port (0: an ephemeral one), closed on exec;
// -1 when it cannot listen. port gets the port it listens at.
int ListenOnLoopback(int& port);
// A connection the listener accepts within a tenth of a second, so that a
// loop around it looks at its stop flag that often; -1 when none came.
int AcceptWithinATenth(int listener);
// The centre's service address on 127.0.0.1 at port.
std::string LoopbackEndpoint(int port);

}  // namespace qor_test
