// CMorvaneModule: the module object of libmorvane.so.1.
#pragma once

#include "user_module.h"

// Version 1.17, build 2230; its class map holds the rows of
// morvane_classes.def.
class CMorvaneModule : public ulmarsh::CUserModule
{
public:
    CMorvaneModule();

    // Registers the classes, then sets the TLS library up for the client
    // objects (the legacy provider among others) whatever that gave; the
    // registration's result.
    int RegisterClasses(ulmarsh::IFactory* factory) override;
    // Undoes the TLS set-up, then unregisters the classes.
    void UnregisterClasses(ulmarsh::IFactory* factory) override;
};
