#include "console.h"

#include <clocale>
#include <cstdio>

void SetConsoleLocale()
{
    std::setlocale(LC_ALL, "ru_RU.koi8-r");
    std::setlocale(LC_NUMERIC, "C");
}

void PrintLine(const std::string& line)
{
    const std::string text = line + "\n";
    // One stdio call holds the stream's lock for the whole line.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
