// The result codes of the client and the core, their texts and how final
// each is: all from the one list in result_codes.def.
#pragma once

namespace loyalty {

#define RESULT_CODE(name, value, cls, text) constexpr int name = value;
#include "common/result_codes.def"
#undef RESULT_CODE

// Who gives a code's text, and what a result says about the operation.
enum class ResultClass
{
    // Done (the client's 0).
    Success,
    // The centre answered and refused: final, nothing to reverse after it.
    CentreRefusal,
    // The centre failed or is busy: the operation's fate there is unknown.
    CentreFailure,
    // The client's own failure (line, TLS, request): the centre may have
    // the operation or not, except for a request refused before sending.
    ClientFailure,
    // The core's own code.
    Core,
    // A code the list lacks.
    Unlisted,
};

constexpr ResultClass ClassOfResult(int code)
{
    switch (code) {
#define RESULT_CODE(name, value, cls, text) \
    case value:                             \
        return ResultClass::cls;
#include "common/result_codes.def"
#undef RESULT_CODE
        default:
            return ResultClass::Unlisted;
    }
}

// The centre answered and refused: a listed refusal, or an unlisted status
// code from 100 to 399 (results -399 to -100). Such an answer is final, so
// nothing is reversed after it; any other negative result leaves the
// operation's fate at the centre unknown.
constexpr bool IsCentreRefusal(int code)
{
    const ResultClass cls = ClassOfResult(code);
    return cls == ResultClass::CentreRefusal || (cls == ResultClass::Unlisted && code >= -399 && code <= -100);
}

// A result after which the operation is settled: success, the centre's
// refusal, or the validator's refusal before sending.
constexpr bool IsFinalResult(int code)
{
    return code == kOk || code == kErrInvalidRequest || IsCentreRefusal(code);
}

// The list's own text of code, or nullptr for an unlisted code or one
// without a text.
constexpr const char* ListedResultText(int code)
{
    switch (code) {
#define RESULT_CODE(name, value, cls, text) \
    case value:                             \
        return text;
#include "common/result_codes.def"
#undef RESULT_CODE
        default:
            return nullptr;
    }
}

// The core's own text of code, or nullptr.
constexpr const char* CoreResultText(int code)
{
    return ClassOfResult(code) == ResultClass::Core ? ListedResultText(code) : nullptr;
}

}  // namespace loyalty
