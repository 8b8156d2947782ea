// The system's texts in UTF-8 whatever the locale, each taken by the helper
// of its source; and the kit's two Windows-1251 messages, which only the
// kit's logs and console write as Russian.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <cerrno>
#include <functional>
#include <string>

#include "common/dynamic_library.h"
#include "common/system_text.h"
#include "common/windows1251_messages.h"
#include "support/ThreadLocale.h"

namespace {

using test_support::kAccessDenied;
using test_support::kHostLocale;
using test_support::kToolLocale;

// take is a function, not a ready string, so the text is fetched inside the test body, once the
// row's locale is in force, and not while the rows are being built.
struct SourceRow
{
    // Ends the test's name, so it must be unique within the suite and hold only letters, digits
    // and underscores, as GoogleTest requires.
    const char* what;
    const char* locale;
    std::function<std::string()> take;
    std::string expected;  // a part of the text taken
};

class SystemText : public testing::TestWithParam<SourceRow>
{};

TEST_P(SystemText, ReadsInUtf8)
{
    const SourceRow& row = GetParam();
    // Stands before take is called, because the C library words and encodes its messages by the
    // locale in force when they are asked for.
    const test_support::CThreadLocale locale(row.locale);
    ASSERT_TRUE(locale.Made())
        << "localedef -i ru_RU -f KOI8-R ru_RU.KOI8-R; localedef -i ru_RU -f CP1251 ru_RU.CP1251";
    const std::string text = row.take();
    // A search, not an equality: a loader error also names the library, so a row gives only the
    // part it is sure of.
    EXPECT_NE(std::string::npos, text.find(row.expected)) << text;
}

std::string AccessDenied()
{
    return ErrnoText(EACCES);
}

std::string NameUnknown()
{
    return GaiErrorText(EAI_NONAME);
}

std::string LoaderFailure()
{
    // This failed open leaves the error that the next line reads, so nothing that uses the loader
    // may come between them. EXPECT, as ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_EQ(nullptr, OpenLibrary("/nonexistent/libqor_no_such_library.so", -1));
    return GetDlErrorText();
}

const std::string kNoSuchFile = "Нет такого файла или каталога";

// The two Russian locales share wording but not bytes: "Н" is 0xEE in KOI8-R and 0xCD in
// Windows-1251, and both must come out as the UTF-8 pair 0xD0 0x9D. The UTF-8 and C rows expect
// the English text.
INSTANTIATE_TEST_SUITE_P(
    Rows, SystemText,
    testing::Values(SourceRow{"ErrorNumberInKoi8r", kToolLocale, AccessDenied, kAccessDenied},
                    SourceRow{"ErrorNumberInCp1251", kHostLocale, AccessDenied, kAccessDenied},
                    SourceRow{"ErrorNumberInUtf8", "C.UTF-8", AccessDenied, "Permission denied"},
                    SourceRow{"ErrorNumberInC", "C", AccessDenied, "Permission denied"},
                    SourceRow{"NameLookupInKoi8r", kToolLocale, NameUnknown, "Неизвестное имя или служба"},
                    SourceRow{"NameLookupInCp1251", kHostLocale, NameUnknown, "Неизвестное имя или служба"},
                    SourceRow{"LoaderInKoi8r", kToolLocale, LoaderFailure, kNoSuchFile},
                    SourceRow{"LoaderInCp1251", kHostLocale, LoaderFailure, kNoSuchFile}),
    [](const testing::TestParamInfo<SourceRow>& info) { return std::string(info.param.what); });

struct MessageRow
{
    const char* what;
    std::string text;
    std::string expected;
};

class Windows1251Messages : public testing::TestWithParam<MessageRow>
{};

TEST_P(Windows1251Messages, ReadAsRussian)
{
    // The calling thread's locale plays no part: the two texts are known.
    for (const char* name : {kToolLocale, kHostLocale, "C"}) {
        const test_support::CThreadLocale locale(name);
        ASSERT_TRUE(locale.Made()) << name;
        // Compares the whole result, so the text around a message is checked as well.
        EXPECT_EQ(GetParam().expected, Windows1251MessagesToUtf8(GetParam().text)) << name;
    }
}

// Held as std::string so that the rows can join the messages to other text with +.
const std::string kNullInterface = kNullInterfaceMessage1251;
const std::string kNullInterfaceRussian = test_support::kNullInterfaceRussian;
const std::string kBothLists = kCardholderBothListsMessage1251;
const std::string kBothListsRussian =
    "В запросе Cardholder не могут быть одновременно включены данные держателя карты и параметры анкеты";
const std::string kKoi8r = test_support::kKoi8rAccessDenied;

// Most inputs mix UTF-8 with Windows-1251, so each message has to be replaced where it stands:
// converting the whole line would garble "Ошибка: ", which is UTF-8 already. CardholderTwice needs
// the search to go on after the first match, and the 20-byte prefix shows that only a complete
// message is converted.
INSTANTIATE_TEST_SUITE_P(
    Rows, Windows1251Messages,
    testing::Values(MessageRow{"NullInterfaceAlone", kNullInterface, kNullInterfaceRussian},
                    MessageRow{"NullInterfaceInALine", "Ошибка: " + kNullInterface + " [  ] ",
                               "Ошибка: " + kNullInterfaceRussian + " [  ] "},
                    MessageRow{"CardholderTwice", kBothLists + "; " + kBothLists,
                               kBothListsRussian + "; " + kBothListsRussian},
                    MessageRow{"BothMessages", kBothLists + " / " + kNullInterface,
                               kBothListsRussian + " / " + kNullInterfaceRussian},
                    MessageRow{"KitsUtf8Passes", "Карта заблокирована: ё, €, 😀", "Карта заблокирована: ё, €, 😀"},
                    // No guess: bytes that are no UTF-8 and neither message stay.
                    MessageRow{"OtherBytesStay", "(" + kKoi8r + ")", "(" + kKoi8r + ")"},
                    MessageRow{"PartOfAMessageStays", kNullInterface.substr(0, 20), kNullInterface.substr(0, 20)}),
    [](const testing::TestParamInfo<MessageRow>& info) { return std::string(info.param.what); });

}  // namespace
