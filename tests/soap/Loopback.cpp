/*
 * Opens a plain TCP listener on the loopback interface and accepts from it with a short wait. The
 * caller owns each descriptor returned and has to close it.
 */
#include "Loopback.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace qor_test {

int ListenOnLoopback(int& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return -1;
    const int reuse = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname overwrites address with the bound one, so a requested port 0 becomes the number
    // the system chose. On failure port keeps its old value.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

int AcceptWithinATenth(int listener)
{
    pollfd ready{listener, POLLIN, 0};
    // A timeout (0) and a poll error (-1) look the same to the caller.
    if (::poll(&ready, 1, 100) <= 0) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string LoopbackEndpoint(int port)
{
    return "https://127.0.0.1:" + std::to_string(port) + "/axis/services/DORVOLoyaltyPCPoints_SoapPort";
}

}  // namespace qor_test
