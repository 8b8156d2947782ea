#include "settings_text.h"

#include "common/charset_to_utf8.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

bool HasUtf16Mark(const std::string& data)
{
    return data.compare(0, 2, "\xFF\xFE") == 0 || data.compare(0, 2, "\xFE\xFF") == 0;
}

}  // namespace

std::string SettingsText(const std::string& data)
{
    if (!HasUtf16Mark(data)) return data;
    // iconv's "UTF-16" takes the byte order from the mark and drops it.
    std::string text;
    if (!AppendCharsetAsUtf8("UTF-16", data.data(), data.size(), text))
        throw Refused("its byte order mark says UTF-16, which its text is not");
    return text;
}

}  // namespace qor_repair
