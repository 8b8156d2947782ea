#pragma once

#include <iconv.h>
#include <string>

// One iconv conversion descriptor between two encodings, closed by the
// destructor. Wide text is std::wstring holding Unicode code points, so the
// wide side is always named "UCS-4LE". Not shared between threads.
class CIconvHelper
{
public:
    // Opens a descriptor converting from `from` into `to`. A failed open (or a
    // null name) is not reported: every conversion then gives empty text.
    CIconvHelper(const char* from, const char* to);
    ~CIconvHelper();
    CIconvHelper(const CIconvHelper&) = delete;
    CIconvHelper& operator=(const CIconvHelper&) = delete;

    // Converts the UCS-4 bytes of text into the target encoding. Input that is
    // not valid ends the conversion: the result keeps what came before the
    // failing pass.
    std::string Convert(const std::wstring& text);
    // Converts text into UCS-4 characters; failures as above.
    std::wstring Convert(const std::string& text);

private:
    std::string ConvertBytes(const char* data, size_t length);

    iconv_t m_descriptor;
};
