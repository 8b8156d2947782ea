// liblinqor.so.1's C entry points: the kit's core for a host program that
// does not boot the framework itself. Link the library (find_package(qor),
// target qor::linqor) or load it with dlopen and look the names up.
#pragma once

#include "interface.h"

extern "C"
{
    // The configured core "QOR" as the interface iid (for example
    // loyalty::IKestrin::IID), with one reference for the caller; the first call
    // boots the framework. NULL when iid is NULL or the core cannot be made,
    // with one line on standard error naming the step that failed and its
    // path. Give it back with DeleteQor, never with Release.
    ulmarsh::Interface* CreateQorEx(const char* iid);

    // Gives back a core CreateQorEx handed out; the last one shuts the framework
    // down. NULL, or a pointer CreateQorEx did not give, does nothing.
    void DeleteQor(ulmarsh::Interface* qor);

    // The library's version.
    extern const int VersionMajor;
    extern const int VersionMinor;
    extern const int VersionBuild;
}
