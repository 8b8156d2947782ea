#pragma once

// Text between encodings, numbers to and from text, case and hexadecimal.
// Wide text holds Unicode code points in 32-bit characters. The iconv
// conversions open their own descriptor on each call and never throw: an
// unknown encoding or invalid input gives empty or shortened text.

#include <string>

#include "common/IconvHelper.h"

// iconv from "UCS-4LE" into charset.
std::string WideToCharset(const std::wstring& text, const char* charset);
// iconv from charset into "UCS-4LE".
std::wstring CharsetToWide(const std::string& text, const char* charset);
// CharsetToWide, then EncodeUtf8.
std::string CharsetToUtf8(const std::string& text, const char* charset);
// Utf8ToWide, then WideToCharset.
std::string Utf8ToCharset(const std::string& text, const char* charset);
// iconv from "UCS-4LE" into "UTF-8"; empty for a null text.
std::string WideToUtf8(const wchar_t* text);
// iconv from "UTF-8" into "UCS-4LE"; empty for a null text.
std::wstring Utf8ToWide(const char* text);

// Appends the UTF-8 form of every character of text to out (up to six bytes
// a character, as RFC 2279 allows; a value beyond 0x7FFFFFFF becomes '?').
void EncodeUtf8(const std::wstring& text, std::string& out);
// Appends the characters of UTF-8 text to out. A byte that cannot start a
// character, a sequence cut short by another lead byte and an overlong form
// each give '?'; a sequence cut short by the end of text is dropped.
void DecodeUtf8(const std::string& text, std::wstring& out);
// Number of UTF-8 characters in text, counting by lead bytes only, up to its
// terminating 0 and within maxBytes (negative: no limit). A sequence that
// starts within the limit counts whole; nothing past the terminating 0 or the
// limit is read.
int Utf8Length(const unsigned char* text, int maxBytes);

std::string Int64ToString(const long long& value);  // "%lld"
std::string IntToString(const int& value);          // "%d"
std::string DoubleToString(const double& value);    // "%f": 2 gives "2.000000"
std::string CharToString(int character);            // the one character
// The leading number of text as sscanf reads it; 0 when there is none.
long long StringToInt64(const std::string& text);
int StringToInt(const std::string& text);
double StringToDouble(const std::string& text);

// Copies with tolower/toupper of the process's locale applied to every byte;
// empty for a null text.
std::string ToLower(const char* text);
std::string ToUpper(const char* text);

// Two upper-case hexadecimal digits per byte, high half first; empty for a
// length of 0 or less.
std::string BytesToHex(const unsigned char* data, int length);
