// The tool's console: its locale and its output lines.
#pragma once

#include <string>

// Every locale category but LC_NUMERIC becomes "ru_RU.koi8-r" (when the
// system has it); LC_NUMERIC stays "C", so that numbers inside the kit keep
// their decimal point.
void SetConsoleLocale();

// Writes line and a newline to standard output in one piece, so that lines
// of several threads do not mix; in UTF-8, a system's text in it included.
void PrintLine(const std::string& line);
