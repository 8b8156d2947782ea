// IValidate: a request checked against the validator's rules.
#pragma once

#include "validator_interface.h"

namespace loyalty {

class IValidate : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IValidate";

    // NULL when every field passes, else the static text of the first check
    // that failed (the caller frees nothing). Throws CException -401 when
    // validator is NULL or a collection of the request is missing or holds
    // an entry of the wrong kind.
    virtual const char* Validate(IValidator* validator) = 0;
    ~IValidate() override {}
};

}  // namespace loyalty
