#include "console.h"

#include <clocale>
#include <cstdio>

#include "common/windows1251_messages.h"

void SetConsoleLocale()
{
    std::setlocale(LC_ALL, "ru_RU.koi8-r");
    std::setlocale(LC_NUMERIC, "C");
}

void PrintLine(const std::string& line)
{
    // The console is UTF-8, in whatever locale: the kit's Windows-1251
    // messages are printed as the Russian they are.
    const std::string text = Windows1251MessagesToUtf8(line + "\n");
    // One stdio call holds the stream's lock for the whole line.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
