// The test processing centre as a program: prints its port on the first
// line of standard output and serves until killed (SIGINT, SIGTERM) or until
// the time given with --seconds has passed.
//
//   qor_test_centre --certs DIR [--port N] [--seconds N]
//
// DIR holds server.pem and ca.pem as scripts/make-test-certs.sh makes them.

#include "TestCentre.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: qor_test_centre --certs DIR [--port N] [--seconds N]\n");
    return 2;
}

bool ReadNumber(const char* text, int& value)
{
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (!*text || *end || number < 0 || number > 65535 * 1000L) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string certs;
    int port = 0;
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (option == "--certs")
            certs = value;
        else if (option == "--port"      ? !ReadNumber(value, port) || port > 65535
                 : option == "--seconds" ? !ReadNumber(value, seconds)
                                         : true)
            return Usage();
    }
    if (certs.empty()) return Usage();

    // Block the stop signals before any thread starts, then wait for them here.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    qor_test::TestCentre centre({certs + "/server.pem", "", certs + "/ca.pem"});
    if (!centre.Start(port)) {
        std::fprintf(stderr, "qor_test_centre: %s\n", centre.Error().c_str());
        return 1;
    }
    std::printf("%d\n", centre.Port());
    std::fflush(stdout);

    if (seconds > 0) {
        const timespec limit{seconds, 0};
        sigtimedwait(&stop, nullptr, &limit);
    } else {
        int signal = 0;
        sigwait(&stop, &signal);
    }
    centre.Stop();
    return 0;
}
