// CValidator: the input validator, "loyalty::IValidator_V2".
#pragma once

#include "interface_impl.h"
#include "object_ex.h"
#include "validator_interface.h"

namespace loyalty {

// Reads its rules anew on every check by moving its node's configuration
// cursor, so one validator serves one thread at a time (each client object
// has its own and calls it under its own serialisation).
class CValidator : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IValidator>
{
public:
    static constexpr const char* TypeId = "44C78D0E-E5A7-46e7-BB58-96E4B0DDBE8C";

    explicit CValidator(ulmarsh::ISysObject* node);

    // IValidator
    bool ValidateInt(const char* name, const int* value) override;
    bool ValidateInt64(const char* name, const long long* value) override;
    bool ValidateString(const char* name, const char* text) override;
    bool ValidateDouble(const char* name, const double* value) override;
    bool ValidateDateTime(const char* name, const char* text) override;
    bool ValidateClientID(const char* name, int clientIdType, const char* clientId) override;

private:
    // Splits value at its first ":" and checks the part before it with
    // firstRule and, only when that passes, the part after it with
    // secondRule; both rules inside the section the cursor stands in.
    bool ValidateSplit(const char* value, const char* firstRule, const char* secondRule);
    // Logs the refusal of a NULL number and returns false.
    bool RefuseMissingValue(const char* name);
};

}  // namespace loyalty
