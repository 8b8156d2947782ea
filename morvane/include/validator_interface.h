// IValidator: checks request fields against the rules of the configuration.
#pragma once

#include "interface.h"

namespace loyalty {

// Each rule is a child element of the validator's "config" element, named
// after the rule. Every operation returns true when the value passes; a
// refusal is logged at ERR on the validator's logger with the reason (never
// the value of a client identifier). A missing rule refuses every value.
class IValidator : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IValidator_V2";

    // With an "enum" list (integers separated by ",", ";" or blanks; an empty
    // piece reads as 0) the value must be one of them; else "min" <= value
    // <= "max" (default 0). A NULL value is refused.
    virtual bool ValidateInt(const char* name, const int* value) = 0;
    // "min" <= value <= "max" as 64-bit integers (default 0). A NULL value is
    // refused.
    virtual bool ValidateInt64(const char* name, const long long* value) = 0;
    // Length in UTF-8 characters within "minlen".."maxlen" (default 0;
    // compared unsigned, so a negative "maxlen" allows any length), and every
    // byte of a class that "format" allows: a letters, n digits, s
    // punctuation, p any byte from 32 up. A NULL text counts as empty.
    virtual bool ValidateString(const char* name, const char* text) = 0;
    // "min" <= value <= "max" (default 0.0); NaN, infinities and a NULL value
    // are refused.
    virtual bool ValidateDouble(const char* name, const double* value) = 0;
    // Exactly 14 digits YYYYMMDDhhmmss that the C library's local-time
    // conversion accepts (it normalises month 13 or day 32); no rule is read,
    // name only names the field in the log. A NULL text counts as empty.
    virtual bool ValidateDateTime(const char* name, const char* text) = 0;
    // A client identifier of type 1..9 against the rule of its kind inside
    // the section name (track1, track2, track3, barCode, pan, hash, wyrdata,
    // cardholder, phone), each checked as ValidateString checks a text. Type
    // 6 with a ":" checks its two parts with "hashbin" and "hashpan"; type 7
    // checks "wyrdatasn" and, after a ":", "wyrdataiso"; a bar code "255"
    // followed by exactly ten digits is reserved and refused. A NULL
    // identifier counts as empty.
    virtual bool ValidateClientID(const char* name, int clientIdType, const char* clientId) = 0;
    ~IValidator() override {}
};

}  // namespace loyalty
