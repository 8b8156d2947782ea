// Fuzz target of the validator, created from the loyalty module with the test
// configuration's rules. The input chooses the check and the rule:
//   byte 0   the check (its value modulo the number of checks)
//   byte 1   the rule, an index into kRules (one past its end: a missing rule)
//   byte 2   the client identifier's type, as a signed byte
//   the rest the value: the text itself, or the first bytes of an int, a
//            64-bit integer or a double (fewer bytes: a NULL value)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzKit.h"
#include "smart_interface.h"
#include "validator_interface.h"

namespace {

const char* const kRules[] = {"clientidtype",
                              "clientid",
                              "amount",
                              "currency",
                              "payMeans",
                              "product",
                              "quantity",
                              "id",
                              "terminal",
                              "location",
                              "partnerId",
                              "extension_type",
                              "extension_param_name",
                              "extension_param_value",
                              "dealid",
                              "pnt_amount",
                              "promoid",
                              "count_limit",
                              "token",
                              "purchaseid",
                              "norule"};

// The value's first bytes as a T, or NULL when there are too few.
template <class T>
const T* Number(const std::string& value, T& holder)
{
    if (value.size() < sizeof(T)) return nullptr;
    std::memcpy(&holder, value.data(), sizeof(T));
    return &holder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    static loyalty::IValidator* const validator = [] {
        ulmarsh::SI<loyalty::IValidator> created = fuzz::Kit().Create<loyalty::IValidator>("Validator");
        return created.Detach();
    }();
    const char* rule = kRules[data[1] % (sizeof kRules / sizeof kRules[0])];
    const std::string value = fuzz::Text(data + 3, size - 3);
    int i = 0;
    long long ll = 0;
    double d = 0;
    switch (data[0] % 6) {
        case 0:
            validator->ValidateInt(rule, Number(value, i));
            break;
        case 1:
            validator->ValidateInt64(rule, Number(value, ll));
            break;
        case 2:
            validator->ValidateString(rule, value.c_str());
            break;
        case 3:
            validator->ValidateDouble(rule, Number(value, d));
            break;
        case 4:
            validator->ValidateDateTime(rule, value.c_str());
            break;
        default:
            validator->ValidateClientID(rule, static_cast<int8_t>(data[2]), value.c_str());
            break;
    }
    return 0;
}
