// A host that loads liblinqor, takes a core and gives it back, unloads the
// library, and does it all again: as a register that restarts the kit
// without ending its own process. Arguments: the library's path and the
// interface asked for. Prints one line per round; exits 0 when both rounds
// ended.
#include <dlfcn.h>

#include <cstdio>

namespace ulmarsh {
struct Interface;
}

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    for (int round = 1; round <= 2; ++round) {
        void* library = dlopen(argv[1], RTLD_NOW);
        if (library == nullptr) return 3;
        auto create = reinterpret_cast<ulmarsh::Interface* (*)(const char*)>(dlsym(library, "CreateQorEx"));
        auto release = reinterpret_cast<void (*)(ulmarsh::Interface*)>(dlsym(library, "DeleteQor"));
        if (create == nullptr || release == nullptr) return 4;
        ulmarsh::Interface* core = create(argv[2]);
        // liblinqor configures logging before it looks for the framework:
        // whether a core came back, the library set logging up each round.
        std::printf("round %d ended\n", round);
        std::fflush(stdout);
        release(core);
        dlclose(library);
    }
    return 0;
}
