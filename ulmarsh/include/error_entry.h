// CErrorEntry: one saved error of an object's error stack.
#pragma once

#include <string>

namespace ulmarsh {

struct CErrorEntry
{
    CErrorEntry(int code_, const std::string& text_) : code(code_), text(text_) {}
    int code;
    std::string text;
};

}  // namespace ulmarsh
