// The kit's two messages kept in Windows-1251 bytes, which is how a host
// receives them; every other text of the kit is UTF-8. The kit's logs and the
// tool's console are UTF-8, so there the kit writes them as the Russian they
// are.
#pragma once

#include <cstring>
#include <string>

// Beside it here and where it is installed.
#include "charset_to_utf8.h"

// "попытка вызова метода для интерфейса равного NULL либо неверный тип
// объекта": a call through an empty interface pointer.
constexpr const char kNullInterfaceMessage1251[] =
    "\xEF\xEE\xEF\xFB\xF2\xEA\xE0 \xE2\xFB\xE7\xEE\xE2\xE0 \xEC\xE5\xF2\xEE\xE4\xE0 "
    "\xE4\xEB\xFF \xE8\xED\xF2\xE5\xF0\xF4\xE5\xE9\xF1\xE0 \xF0\xE0\xE2\xED\xEE\xE3\xEE "
    "NULL \xEB\xE8\xE1\xEE \xED\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xF2\xE8\xEF "
    "\xEE\xE1\xFA\xE5\xEA\xF2\xE0";

// "В запросе Cardholder не могут быть одновременно включены данные держателя
// карты и параметры анкеты": a cardholder request holding both lists.
constexpr const char kCardholderBothListsMessage1251[] =
    "\xC2 \xE7\xE0\xEF\xF0\xEE\xF1\xE5 Cardholder \xED\xE5 \xEC\xEE\xE3\xF3\xF2 \xE1\xFB\xF2\xFC "
    "\xEE\xE4\xED\xEE\xE2\xF0\xE5\xEC\xE5\xED\xED\xEE \xE2\xEA\xEB\xFE\xF7\xE5\xED\xFB \xE4\xE0\xED\xED\xFB\xE5 "
    "\xE4\xE5\xF0\xE6\xE0\xF2\xE5\xEB\xFF \xEA\xE0\xF0\xF2\xFB \xE8 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB "
    "\xE0\xED\xEA\xE5\xF2\xFB";

// text with each of those messages in it written in UTF-8; the rest of the
// text, the kit's UTF-8 and any other bytes, stays as it is. Only these exact
// texts are converted: nothing else is taken for Windows-1251.
inline std::string Windows1251MessagesToUtf8(std::string text)
{
    for (const char* const bytes : {kNullInterfaceMessage1251, kCardholderBothListsMessage1251}) {
        const size_t length = std::strlen(bytes);
        size_t at = text.find(bytes, 0, length);
        // Converted only when found: every log line passes here.
        if (at == std::string::npos) continue;
        std::string utf8;
        if (!AppendCharsetAsUtf8("WINDOWS-1251", bytes, length, utf8)) continue;
        for (; at != std::string::npos; at = text.find(bytes, at + utf8.size(), length)) text.replace(at, length, utf8);
    }
    return text;
}
