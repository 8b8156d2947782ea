// CMorvaneModule: the module object of libmorvane.so.1.
#pragma once

#include "user_module.h"

// Version 1.17, build 2230; its class map holds the rows of
// morvane_classes.def.
class CMorvaneModule : public ulmarsh::CUserModule {
public:
    CMorvaneModule();

    // The TLS library is set up for the client objects (the legacy provider
    // among others) while the module's classes are registered.
    int RegisterClasses(ulmarsh::IFactory* factory) override;
    void UnregisterClasses(ulmarsh::IFactory* factory) override;
};
