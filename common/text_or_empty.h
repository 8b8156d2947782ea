// A text that may be NULL, read as the empty text where NULL is no answer.
#pragma once

inline const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}
