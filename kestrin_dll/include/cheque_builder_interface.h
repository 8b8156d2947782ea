// IChequeBuilder: cheque texts built by scripts. The core's manager and the
// script module's builder answer it alike, so this header is shared with the
// script module.
#pragma once

#include "interface.h"
#include "string_interface.h"

class IChequeBuilder : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "IChequeBuilder_V2";

    // Runs the script function scriptName (e.g. "AuthPointsCheque") on the
    // request and the response (either may be NULL) and succeeded, which is
    // passed through unchanged. True when the script built a text: it is then
    // in out. False otherwise, out untouched; nothing is thrown. The caller
    // keeps its references on every argument.
    virtual bool BuildCheque(const char* scriptName, ulmarsh::Interface* request, ulmarsh::Interface* response,
                             bool succeeded, ulmarsh::IString* out) = 0;
    // The script file the next BuildCheque runs; NULL counts as "".
    virtual void SetScriptPath(const char* path) = 0;
    // The script file's path, never NULL; valid until the next SetScriptPath.
    virtual const char* GetScriptPath() = 0;
    ~IChequeBuilder() override {}
};
