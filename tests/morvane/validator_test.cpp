// The validator created by name from the test configuration, whose rules are
// those the kit ships with: what passes, what is refused and the line each
// refusal logs. All cases run on one validator in turn, so a rule lookup that
// left the configuration cursor elsewhere fails the cases after it.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "MorvaneKit.h"
#include "support/TempDir.h"
#include "test_paths.h"
#include "validator_interface.h"
#include "support/TestSecrets.h"

using loyalty::IValidator;
using ulmarsh::SI;

namespace {

// The level whose lines RunCases asks the log for; what the host logs at other levels does not
// count against a case.
constexpr int kErr = 40000;

using Check = std::function<bool(IValidator&)>;

// Builds the call now and makes it later, when RunCases supplies the validator. The lambda keeps
// its own copy of the number, and the address it passes is that copy's, so nothing dangles once
// Int has returned. Only the pointer to the rule name is kept: pass a literal.
Check Int(const char* rule, int value)
{
    return [=](IValidator& v) { return v.ValidateInt(rule, &value); };
}
// The value is a long long so that bounds such as 999999999999999999 arrive whole; through Int
// they would not fit.
Check Int64(const char* rule, long long value)
{
    return [=](IValidator& v) { return v.ValidateInt64(rule, &value); };
}
// As Int, for a double; NaN and the infinities pass through it unchanged.
Check Double(const char* rule, double value)
{
    return [=](IValidator& v) { return v.ValidateDouble(rule, &value); };
}
// The text is taken by value and copied into the lambda, because rows pass temporaries such as
// fiftyLetters + "Ж" that are gone before the check runs. A NULL cannot go this way, since
// std::string cannot be built from one; the NULL rows write their own lambda.
Check String(const char* rule, std::string text)
{
    return [=](IValidator& v) { return v.ValidateString(rule, text.c_str()); };
}
// Keeps the bare pointer instead of a string, so that a row can pass nullptr. The text must
// therefore outlive the row, as a literal does.
Check DateTime(const char* text)
{
    return [=](IValidator& v) { return v.ValidateDateTime("dateTime", text); };
}
// The section is the same for each type; the type number picks the rule within it. The identifier
// is copied, as in String, for the rows that put theirs together from parts.
Check ClientId(int type, std::string id)
{
    return [=](IValidator& v) { return v.ValidateClientID("clientid", type, id.c_str()); };
}

// One row of a table: a deferred call and what it must give. The rows run in the order written,
// and some depend on it: a good lookup placed after a failed one shows that the failure left
// nothing behind.
struct Case
{
    // Shown with a failure, since the rows of a table share the same EXPECT lines.
    const char* what;
    Check check;
    // When true, the logged text is not compared and the log must hold no ERR line, so such rows
    // leave it empty.
    bool valid;
    // The one line logged at ERR by a refusal.
    std::string logged;
};

// The start of the message for a missing rule; the rule's name and " не найден" follow. With a
// NULL name nothing stands between the two parts, so two blanks meet. The row for a missing
// section writes its message out in full, because its wording differs and it ends with a blank.
const std::string kNotFound = "Ошибка конфигурации приложения ";

// Runs the rows in turn on the caller's validator and log. The expectations are EXPECT and not
// ASSERT, so one failed row does not hide the results of those after it.
void RunCases(IValidator& validator, test_support::CLogCapture& log, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the creation of the validator or the row before has logged; without this a
        // refusal would be counted again in the next row.
        log.Clear();
        EXPECT_EQ(c.valid, c.check(validator));
        // Read after the check, so it holds the lines of this one call.
        const std::vector<std::string> errors = log.TextsAt(kErr);
        // A refusal is compared as a whole list, which checks the number of lines as well as the
        // text: no line, or a second one, fails. An empty logged text in a refused row thus still
        // demands one line, an empty one.
        if (c.valid)
            EXPECT_TRUE(errors.empty()) << log.All();
        else
            EXPECT_EQ(std::vector<std::string>{c.logged}, errors);
    }
}

using Validator = MorvaneKit;

// Both ends of a range belong to it: for 1 to 9, the values 1 and 9 pass, 0 and 10 are refused.
// The message gives minimum, value and maximum in that order, with two blanks before the minimum.
TEST_F(Validator, NumbersAgainstTheirRanges)
{
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    // RunCases dereferences the pointer, so the test must stop here if the validator was not
    // created.
    ASSERT_TRUE(validator.Get());
    // NaN compares false with any number, so a check written as "below the minimum or above the
    // maximum" would let it pass. The row demands a refusal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1000000000000000000 still fits a long long, so its refusal comes from the rule and not from
    // overflow. A negative value is refused for amount but passes for pnt_amount, whose range
    // reaches below zero. The double's upper bound has 39 digits before the point, so the expected
    // text takes it from std::to_string, which also gives the six decimals seen in 0.000000.
    RunCases(
        *validator, log,
        {
            {"int at the minimum", Int("clientidtype", 1), true, ""},
            {"int at the maximum", Int("clientidtype", 9), true, ""},
            {"int below", Int("clientidtype", 0), false,
             "Значение clientidtype не соответствует ограничениям  1 <= 0 <= 9"},
            {"int above", Int("clientidtype", 10), false,
             "Значение clientidtype не соответствует ограничениям  1 <= 10 <= 9"},
            {"int, no rule", Int("absent", 0), false, kNotFound + "absent не найден"},
            {"int, no value", [](IValidator& v) { return v.ValidateInt("count_limit", nullptr); }, false,
             "Неверное значение [count_limit]"},
            {"int64 at eighteen nines", Int64("amount", 999999999999999999LL), true, ""},
            {"int64 past eighteen nines", Int64("amount", 1000000000000000000LL), false,
             "Значение amount не соответствует ограничениям  0 <= 1000000000000000000 <= 999999999999999999"},
            {"int64 negative amount", Int64("amount", -1), false,
             "Значение amount не соответствует ограничениям  0 <= -1 <= 999999999999999999"},
            {"int64 negative points", Int64("pnt_amount", -999999999999999999LL), true, ""},
            {"int64 partner 0", Int64("partnerId", 0), false,
             "Значение partnerId не соответствует ограничениям  1 <= 0 <= 999999999999999999"},
            {"int64, no value", [](IValidator& v) { return v.ValidateInt64("amount", nullptr); }, false,
             "Неверное значение [amount]"},
            {"double in range", Double("quantity", 1.5), true, ""},
            {"double at the single-precision maximum", Double("quantity", 3.402823466e+38), true, ""},
            {"double below", Double("quantity", -0.5), false,
             "Значение quantity не соответствует ограничениям  0.000000 <= -0.500000 <= " +
                 std::to_string(3.402823466e+38)},
            {"NaN", Double("quantity", nan), false,
             "Значение quantity не соответствует ограничениям  0.000000 <= nan <= " + std::to_string(3.402823466e+38)},
            {"infinity", Double("quantity", inf), false,
             "Значение quantity не соответствует ограничениям  0.000000 <= inf <= " + std::to_string(3.402823466e+38)},
            {"minus infinity", Double("quantity", -inf), false,
             "Значение quantity не соответствует ограничениям  0.000000 <= -inf <= " + std::to_string(3.402823466e+38)},
            {"double, no value", [](IValidator& v) { return v.ValidateDouble("quantity", nullptr); }, false,
             "Неверное значение [quantity]"},
        });
}

// Length and character class are separate refusals, and each row breaks just one of them: "64" is
// short but all digits, while "64A" has the right length and fails on its letter.
TEST_F(Validator, TextsByLengthAndCharacterClass)
{
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    ASSERT_TRUE(validator.Get());
    std::string fiftyLetters;
    // Each letter takes two bytes in UTF-8, so the text is 100 bytes but 50 characters long. It
    // passes a maximum of 50 only if characters are counted.
    for (int i = 0; i < 50; ++i) fiftyLetters += "Ж";
    // Lengths go by characters, but a refused character is reported as one byte: "Я" is D0 AF, and
    // the message carries D0 alone, which is not valid UTF-8 by itself. In the long product text
    // \x7f passes and \x1f after it is the byte reported. The last row looks up a good rule
    // straight after two failed lookups.
    RunCases(
        *validator, log,
        {
            {"three digits", String("currency", "643"), true, ""},
            {"too short", String("currency", "64"), false, "Длина currency меньше минимально допустимой 2 < 3"},
            {"too long", String("currency", "6433"), false, "Длина currency превосходит максимально допустимую 4 > 3"},
            {"letter among digits", String("currency", "64A"), false, "Недопустимый символ A в значении currency"},
            {"punctuation allowed by s", String("terminal", "T-1/2"), true, ""},
            {"blank is no punctuation", String("terminal", "T 1"), false, "Недопустимый символ   в значении terminal"},
            {"Cyrillic counted in characters", String("product", fiftyLetters), true, ""},
            {"one Cyrillic letter too many", String("product", fiftyLetters + "Ж"), false,
             "Длина product превосходит максимально допустимую 51 > 50"},
            {"control byte after a Cyrillic letter", String("product", "Мол\x01"), false,
             "Недопустимый символ \x01 в значении product"},
            {"control byte at the end of a long text", String("product", "Молоко 3,2%\x7f\x1f"), false,
             "Недопустимый символ \x1f в значении product"},
            {"Cyrillic is no letter of class a", String("payMeans", "Я"), false,
             std::string("Недопустимый символ ") + "\xD0" + " в значении payMeans"},
            {"no minlen allows the empty text", String("token", ""), true, ""},
            {"empty value allowed", String("extension_param_value", ""), true, ""},
            {"empty text against minlen 1", String("id", ""), false, "Длина id меньше минимально допустимой 0 < 1"},
            {"NULL text is empty", [](IValidator& v) { return v.ValidateString("id", nullptr); }, false,
             "Длина id меньше минимально допустимой 0 < 1"},
            {"no rule", String("absent", "x"), false, kNotFound + "absent не найден"},
            {"NULL rule name", [](IValidator& v) { return v.ValidateString(nullptr, "x"); }, false,
             kNotFound + " не найден"},
            {"a rule found after a missing one", String("currency", "810"), true, ""},
        });
}

// The form is year, month, day, hour, minute and second without separators. Length and digits
// decide here, not the calendar: 20161301000000 names month 13 and still passes.
TEST_F(Validator, DateTimesOfFourteenDigits)
{
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    ASSERT_TRUE(validator.Get());
    // A signed 32-bit time_t ends at 2038-01-19 03:14:07 UTC, so 20380119031408 is the first
    // second it cannot hold. "2016020923595x" has the full 14 characters, which gets it past the
    // length check and has the letter reported instead. NULL gives the same message as a text of
    // the wrong length.
    RunCases(
        *validator, log,
        {
            {"a real date and time", DateTime("20160209235959"), true, ""},
            {"month 13 is normalised", DateTime("20161301000000"), true, ""},
            // Past 2038-01-19, where a 32-bit time_t ends: a coupon's dates.
            {"a date past 2038", DateTime("20400601120000"), true, ""},
            {"the second after 32-bit time ends", DateTime("20380119031408"), true, ""},
            {"the last date of the form", DateTime("99991231235959"), true, ""},
            {"a leading zero in every field", DateTime("20010203040506"), true, ""},
            {"thirteen digits", DateTime("2016020923595"), false,
             "Неверный формат dateTime длина должны быть 14 символов"},
            {"thirteen digits and a letter", DateTime("2016020923595x"), false, "Недопустимый символ x в dateTime"},
            {"NULL text", DateTime(nullptr), false, "Неверный формат dateTime длина должны быть 14 символов"},
        });
}

// The type, from 1 to 9, picks the rule, and the messages name that rule and not clientid: type 2
// reports track2, type 5 reports pan. Types 6 and 7 may carry two parts around a colon, each with
// a rule of its own.
TEST_F(Validator, ClientIdentifiersByType)
{
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    ASSERT_TRUE(validator.Get());
    // Nineteen characters, ten letters and nine digits: the exact minimum that the wyrdatasn
    // messages show.
    const std::string sn19 = "ABCDEFGHIJ123456789";
    // The ISO part of type 7. One row keeps its first 18 characters and adds an A, so the length
    // stays at 19 and the letter is what gets refused.
    const std::string iso19 = test_support::kLongCardNumber;
    // A bar code is refused when it begins with 255 and has 13 digits; 255 with 14 digits passes,
    // and so does 256 with 13. That refusal logs an empty line. For type 6, "abcd:12:4" splits
    // into "abcd" and "12:4", so the second colon is a bad character of hashpan; without a colon
    // the whole text goes by the rule hash. With "SHORT:" the serial is refused first and nothing
    // is logged about the rest. The last row reads a top-level rule after a missing section.
    RunCases(
        *validator, log,
        {
            {"type 0", ClientId(0, test_support::kCardNumber), false, "Неверный тип clientid = 0"},
            {"type 10", ClientId(10, test_support::kCardNumber), false, "Неверный тип clientid = 10"},
            {"track 1", ClientId(1, "%B4111111111111111^IVANOV/I^2512?"), true, ""},
            {"track 2", ClientId(2, test_support::kTrack2), true, ""},
            {"track 2 too long", ClientId(2, std::string(38, '1')), false,
             "Длина track2 превосходит максимально допустимую 38 > 37"},
            {"track 3", ClientId(3, test_support::kTrack3), true, ""},
            {"bar code", ClientId(4, "2000000000015"), true, ""},
            {"reserved bar code", ClientId(4, "2551234567890"), false, ""},
            {"255 and eleven digits", ClientId(4, "25512345678901"), true, ""},
            {"256 and ten digits", ClientId(4, "2561234567890"), true, ""},
            {"card number", ClientId(5, test_support::kCardNumber), true, ""},
            {"card number with punctuation", ClientId(5, "4111-1111"), false, "Недопустимый символ - в значении pan"},
            {"hash split at the colon", ClientId(6, "abcd:1234"), true, ""},
            {"hash bank part checked", ClientId(6, "ab:1234"), false,
             "Длина hashbin меньше минимально допустимой 2 < 4"},
            {"hash number part checked", ClientId(6, "abcd:12!4"), false, "Недопустимый символ ! в значении hashpan"},
            {"hash split at the first colon", ClientId(6, "abcd:12:4"), false,
             "Недопустимый символ : в значении hashpan"},
            {"hash without colon", ClientId(6, "abcd-1234"), true, ""},
            {"hash without colon, too short", ClientId(6, "abc"), false,
             "Длина hash меньше минимально допустимой 3 < 4"},
            {"card data serial alone", ClientId(7, sn19), true, ""},
            {"card data serial checked whole", ClientId(7, "ABCD"), false,
             "Длина wyrdatasn меньше минимально допустимой 4 < 19"},
            {"card data split", ClientId(7, sn19 + ":" + iso19), true, ""},
            {"card data ISO part digits only", ClientId(7, sn19 + ":" + iso19.substr(0, 18) + "A"), false,
             "Недопустимый символ A в значении wyrdataiso"},
            {"card data serial refused first", ClientId(7, "SHORT:" + iso19), false,
             "Длина wyrdatasn меньше минимально допустимой 5 < 19"},
            {"cardholder", ClientId(8, "Ivanov1"), true, ""},
            {"phone", ClientId(9, "+7(495)123-45-67"), true, ""},
            {"phone with a blank", ClientId(9, "+7 495 1234567"), false, "Недопустимый символ   в значении phone"},
            {"NULL identifier is empty", [](IValidator& v) { return v.ValidateClientID("clientid", 5, nullptr); },
             false, "Длина pan меньше минимально допустимой 0 < 4"},
            {"no section", [](IValidator& v) { return v.ValidateClientID("absent", 5, test_support::kCardNumber); },
             false, "Ошибка конфигуарации приложения absent не найден "},
            {"a top-level rule after the section", String("currency", "643"), true, ""},
        });
}

// Rule forms the shipped configuration does not use.
TEST(ValidatorRuleForms, EnumsMissingFormatsAndSignedLengths)
{
    // Declared before the host and so destroyed after it: the configuration file is there for as
    // long as the host lives.
    test_support::CTempDir dir;
    // Each element under config is a rule named by its tag, and each leaves out or bends one
    // attribute: listed has both an enum and a range that excludes its values, nothing has no
    // limits, noformat has no format, and two rules have a length of -1. The last five take the
    // format letters one by one and then together.
    const std::string config =
        dir.Write("config.xml",
                  "<WYR_Config version=\"2.0\"><module name=\"morvane\"/><object name=\"Factory\">"
                  "<object name=\"Validator\" typeid=\"44C78D0E-E5A7-46e7-BB58-96E4B0DDBE8C\"><config>"
                  "<listed enum=\"1, 2\" min=\"5\" max=\"9\"/><nothing/><noformat minlen=\"1\" maxlen=\"10\"/>"
                  "<anylength maxlen=\"-1\" format=\"n\"/><refuseall minlen=\"-1\" maxlen=\"10\" format=\"n\"/>"
                  "<printable maxlen=\"10\" format=\"p\"/><letters maxlen=\"10\" format=\"a\"/>"
                  "<digits maxlen=\"10\" format=\"n\"/><marks maxlen=\"10\" format=\"s\"/>"
                  "<mixed maxlen=\"10\" format=\"sna\"/>"
                  "</config></object></object></WYR_Config>");
    // Also outlives the host, so lines logged while the host shuts down still find their capture.
    test_support::CLogCapture log;
    test_support::CFrameworkHost host(FRAMEWORK_LIBRARY, config);
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    ASSERT_TRUE(validator.Get());
    // The listed value and the list follow, as in "3 != [1, 2]"; the list is shown with a comma
    // and a blank whatever the range says.
    const std::string notListed =
        "Значение listed не соответствует ограничениям не соответствует ни одному из "
        "перечисленных ";
    // For listed, 1 passes though the range is 5 to 9, and 7 is refused though it lies inside: the
    // enum alone decides. Its text "1, 2" also lets 0 through, from the empty piece between comma
    // and blank. Missing limits count as 0 and 0. A maxlen of -1 lifts the limit, shown with 300
    // digits, but a minlen of -1 refuses even a text of one character. The format "sna" allows
    // what any of its three letters allows, in whatever order they stand.
    RunCases(*validator, log,
             {
                 {"first listed", Int("listed", 1), true, ""},
                 {"second listed", Int("listed", 2), true, ""},
                 {"the empty piece reads 0", Int("listed", 0), true, ""},
                 {"not listed", Int("listed", 3), false, notListed + "3 != [1, 2]"},
                 {"a list overrides the range", Int("listed", 7), false, notListed + "7 != [1, 2]"},
                 {"no limits pass only 0", Int("nothing", 0), true, ""},
                 {"no limits refuse 1", Int("nothing", 1), false,
                  "Значение nothing не соответствует ограничениям  0 <= 1 <= 0"},
                 {"no format refuses the first byte", String("noformat", "a1"), false,
                  "Недопустимый символ a в значении noformat"},
                 {"negative maximum allows any length", String("anylength", std::string(300, '7')), true, ""},
                 {"negative minimum refuses every text", String("refuseall", "1"), false,
                  "Длина refuseall меньше минимально допустимой 1 < -1"},
                 {"p allows blank, DEL and a Cyrillic letter", String("printable", "a !\x7fЖ"), true, ""},
                 {"p refuses a control byte", String("printable", "a\x1f"), false,
                  "Недопустимый символ \x1f в значении printable"},
                 {"a allows Latin letters", String("letters", "AbZz"), true, ""},
                 {"a refuses a digit", String("letters", "Ab1"), false, "Недопустимый символ 1 в значении letters"},
                 {"n allows digits", String("digits", "0189"), true, ""},
                 {"n refuses a blank", String("digits", "01 9"), false, "Недопустимый символ   в значении digits"},
                 {"s allows punctuation", String("marks", "!/~{"), true, ""},
                 {"s refuses a letter", String("marks", "!x"), false, "Недопустимый символ x в значении marks"},
                 {"letters in any order allow each class", String("mixed", "a1-Z9."), true, ""},
                 {"letters in any order refuse the rest", String("mixed", "a1-\x01"), false,
                  "Недопустимый символ \x01 в значении mixed"},
             });
}

}  // namespace
