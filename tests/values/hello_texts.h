// "Привет" in each form the value objects convert between: wide, UTF-8 (as
// in the source) and its KOI8-R bytes.
#pragma once

namespace values_test {

inline const wchar_t* const kHelloWide = L"Привет";
inline const char* const kHelloUtf8 = "Привет";
inline const char* const kHelloKoi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";

}  // namespace values_test
