// IReverseResponse: the answer of the core's cheque reversal.
#pragma once

#include "property_table.h"

#define REVERSE_RESPONSE_PROPERTIES(P) P(Text, ChequeMessage, "ChequeMessage", "")

namespace loyalty {

class IReverseResponse : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IReverseResponse";

    // The text of the reversal cheque; setting NULL stores "".
    ULMARSH_ABSTRACT_ACCESSORS(REVERSE_RESPONSE_PROPERTIES)
    ~IReverseResponse() override {}
};

}  // namespace loyalty
