#include "console.h"

#include <clocale>
#include <cstdio>

#include "common/locale_text.h"

void SetConsoleLocale()
{
    std::setlocale(LC_ALL, "ru_RU.koi8-r");
    std::setlocale(LC_NUMERIC, "C");
}

void PrintLine(const std::string& line)
{
    const std::string text = LocaleTextToUtf8(line + "\n");
    // One stdio call holds the stream's lock for the whole line.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
