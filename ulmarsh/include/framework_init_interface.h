#pragma once
// IFrameworkInit: how a host starts the framework library (libulmarsh.so.1),
// reached through its query_interface("ulmarsh::IFrameworkInit_V4").
#include "interface.h"

namespace ulmarsh {

class IFactory;

class IFrameworkInit : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IFrameworkInit_V4";
    // The host's code for a bootstrap that gave no factory.
    static constexpr int kErrNoFactory = -522;

    // Creates or updates the profile's env_vars.xml (QOR_SYSCONFDIR "/"
    // profileName "/env_vars.xml") from defaultEnvText, parses configText
    // (a compound document relative to profileDir) and builds the factory,
    // whose environment holds "profile" = profileDir and every attribute of
    // env_vars.xml. Returns the factory's IFactory with the only reference
    // (the caller then runs Init, later Shutdown, and releases it), or NULL
    // when the file cannot be prepared or the configuration does not parse
    // (logged at ERR through the root logger). With NULL,
    // GetLastErrorText(kErrNoFactory) is the text of that ERR line, which
    // says what failed and why (the file and the system's reason, or the
    // parser's with its line and column), until the next InitFramework.
    // All four texts must be non-NULL.
    virtual IFactory* InitFramework(const char* configText, const char* defaultEnvText, const char* profileName,
                                    const char* profileDir) = 0;
    ~IFrameworkInit() override {}
};

}  // namespace ulmarsh
