// CSecretStrProperty: a text property holding a secret.
#pragma once

#include "log_client.h"
#include "str_property.h"

namespace ulmarsh {

// A text property whose XML form hides the text when written for a log
// (flags bit 0, the form the client writes before sending): a set text is
// written as asterisks, so the secret never reaches a log file. The stored
// form (bit 0 clear) keeps the text, which reads back unchanged.
class CSecretStrProperty : public CStrProperty
{
public:
    static constexpr int kHiddenForLog = 1;

    using CStrProperty::CStrProperty;

protected:
    int SaveAs(IXml* node, int flags, const char* name) override
    {
        if ((flags & kHiddenForLog) == 0) return CStrProperty::SaveAs(node, flags, name);
        node->SetString(name, Value().empty() ? "" : CLogClient::kMaskedValue);
        return 0;
    }
};

}  // namespace ulmarsh
