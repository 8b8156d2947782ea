// Texts of the system's libraries in UTF-8 whatever the locale: what is
// converted, and what is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "common/locale_text.h"
#include "support/ThreadLocale.h"

namespace {

using test_support::kAccessDenied;
using test_support::kKoi8rAccessDenied;
using test_support::kToolLocale;

// Runs LocaleTextToUtf8 under a chosen thread locale and compares the bytes it returns. Each row
// carries a locale, an input and the expected output, and the one test body sets the locale before
// converting. The rows cover text to convert, text already UTF-8, and mixtures of both.
struct LocaleTextRow
{
    // Becomes the test's name, so it must be unique here and hold only letters, digits or
    // underscores.
    const char* what;
    const char* locale;
    std::string text;
    // Equal to text in the rows where nothing may change.
    std::string expected;
};

class LocaleText : public testing::TestWithParam<LocaleTextRow>
{};

TEST_P(LocaleText, IsUtf8)
{
    const LocaleTextRow& row = GetParam();
    // The conversion is given only the text, so this object must outlive that call; an unnamed
    // temporary would be destroyed before it.
    const test_support::CThreadLocale locale(row.locale);
    // A missing locale fails the row here, before a conversion under another locale could mislead.
    ASSERT_TRUE(locale.Made()) << "localedef -i ru_RU -f KOI8-R ru_RU.KOI8-R";
    EXPECT_EQ(row.expected, LocaleTextToUtf8(row.text));
}

const std::string kKoi8r = kKoi8rAccessDenied;
const std::string kUtf8 = kAccessDenied;
// "удалённым": the letter before "ё" and "ё" itself read as a UTF-8 character.
const std::string kKoi8rWithYo = "\xD5\xC4\xC1\xCC\xA3\xCE\xCE\xD9\xCD";

// One string may mix both encodings, so neither converting all of it nor skipping it whole would
// pass. In kKoi8rWithYo, CC A3 is a well-formed UTF-8 pair, yet D5 C4 before it is not, and the
// whole word must be converted.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocaleText,
    testing::Values(LocaleTextRow{"SystemTextInTheLocalesCharset", kToolLocale, kKoi8r, kUtf8},
                    LocaleTextRow{"InsideAsciiText", kToolLocale,
                                  "Failed on open archive file : logs.zip (" + kKoi8r + ")",
                                  "Failed on open archive file : logs.zip (" + kUtf8 + ")"},
                    LocaleTextRow{"BesideTheKitsOwnUtf8", kToolLocale,
                                  "Ошибка при сохранении файла /а/б (" + kKoi8r + ")",
                                  "Ошибка при сохранении файла /а/б (" + kUtf8 + ")"},
                    LocaleTextRow{"AWordWhosePartLooksLikeUtf8", kToolLocale, kKoi8rWithYo, "удалённым"},
                    LocaleTextRow{"Utf8FromTheCentrePasses", kToolLocale, "Карта заблокирована: ё, €, 😀",
                                  "Карта заблокирована: ё, €, 😀"},
                    LocaleTextRow{"AsciiPasses", kToolLocale, "getaddrinfo failed", "getaddrinfo failed"},
                    LocaleTextRow{"Utf8LocaleLeavesBytes", "C.UTF-8", "(" + kKoi8r + ")", "(" + kKoi8r + ")"},
                    LocaleTextRow{"CLocaleLeavesBytes", "C", "(" + kKoi8r + ")", "(" + kKoi8r + ")"}),
    [](const testing::TestParamInfo<LocaleTextRow>& info) { return std::string(info.param.what); });

}  // namespace
