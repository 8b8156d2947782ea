/*
 * Picks the text by the code's class: none for Core, a range table for Unlisted, the result list
 * for the rest.
 */
#include "client_error_texts.h"

#include "common/result_codes.h"

namespace loyalty {

namespace {

struct FallbackText
{
    // Both bounds are inclusive, and highest is the one nearer zero: -470 matches the third row,
    // -450 none.
    int highest;
    int lowest;
    const char* text;
};

// Tried in order for codes the list lacks.
const FallbackText kFallbacks[] = {
    {-600, -999, "Неизвестная ошибка ПЦ"},
    {-100, -399, "Неизвестная ошибка ПЦ"},
    {-460, -509, "Ошибка SOAP"},
};

}  // namespace

const char* GetClientErrorText(int code)
{
    switch (ClassOfResult(code)) {
        case ResultClass::Core:
            return nullptr;
        case ResultClass::Unlisted:
            break;
        default:
            return ListedResultText(code);
    }
    for (const FallbackText& fallback : kFallbacks)
        if (code <= fallback.highest && code >= fallback.lowest) return fallback.text;
    return nullptr;
}

}  // namespace loyalty
