#include "validator.h"

#include <boost/regex.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "_log_client.h"
#include "date_time.h"
#include "common/text_or_empty.h"
#include "common/type_conv.h"

namespace loyalty {

namespace {

// Which element a missing-element line names: the two texts differ.
enum class CElement
{
    Rule,
    Section
};

// The cursor of owner's node inside the rule element name while the object
// lives. A missing rule is logged at ERR with the text of its kind of
// element; only then is the logger fetched.
class CRule
{
public:
    CRule(const ulmarsh::CObjectEx& owner, const char* name, CElement element = CElement::Rule)
        : m_node(owner.GetSysObject()), m_found(name != nullptr && m_node->EnterConfigChild(name))
    {
        if (!m_found)
            ulmarsh::CLogMessage(owner.GetLogger(), ulmarsh::LOG_ERR, __FILE__, __LINE__)
                .Write(element == CElement::Rule ? "Ошибка конфигурации приложения %s не найден"
                                                 : "Ошибка конфигуарации приложения %s не найден ",
                       TextOrEmpty(name));
    }
    ~CRule()
    {
        if (m_found) m_node->EnterConfigChild(nullptr);
    }
    CRule(const CRule&) = delete;
    CRule& operator=(const CRule&) = delete;

    bool Found() const { return m_found; }
    int Int(const char* attribute) const { return m_node->GetIntAttribute(attribute, 0); }
    long long Int64(const char* attribute) const { return m_node->GetInt64Attribute(attribute, 0); }
    double Double(const char* attribute) const { return m_node->GetDoubleAttribute(attribute, 0.0); }
    std::string Attribute(const char* attribute) const { return m_node->GetAttribute(attribute, ""); }

private:
    ulmarsh::ISysObject* m_node;
    bool m_found;
};

// The character classes a rule's format names, read from it once per value.
class CFormat
{
public:
    explicit CFormat(const std::string& format)
        : m_printable(Has(format, 'p')),
          m_letters(Has(format, 'a')),
          m_digits(Has(format, 'n')),
          m_punctuation(Has(format, 's'))
    {
    }

    // Whether byte c belongs to one of the classes.
    bool Allows(unsigned char c) const
    {
        return (m_printable && c >= 32) || (m_letters && std::isalpha(c)) || (m_digits && c >= '0' && c <= '9') ||
               (m_punctuation && std::ispunct(c));
    }

private:
    static bool Has(const std::string& format, char letter) { return format.find(letter) != std::string::npos; }

    bool m_printable;
    bool m_letters;
    bool m_digits;
    bool m_punctuation;
};

// The values of an "enum" list: a piece between every two separators, an
// empty one included, read as atoi reads it.
bool EnumListHolds(const std::string& list, int value)
{
    size_t start = 0;
    for (;;) {
        const size_t end = list.find_first_of(",; ", start);
        if (std::atoi(list.substr(start, end - start).c_str()) == value) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// The rules of each client-identifier kind, by type 1..9: the rule of a
// whole identifier, and for the kinds that are split at the first ":" the
// rules of the two parts.
struct ClientIdKind
{
    const char* whole;
    const char* first;
    const char* second;
};
const ClientIdKind kClientIdKinds[] = {
    {"track1", nullptr, nullptr},
    {"track2", nullptr, nullptr},
    {"track3", nullptr, nullptr},
    {"barCode", nullptr, nullptr},
    {"pan", nullptr, nullptr},
    {"hash", "hashbin", "hashpan"},
    {"wyrdatasn", "wyrdatasn", "wyrdataiso"},
    {"cardholder", nullptr, nullptr},
    {"phone", nullptr, nullptr},
};
constexpr int kBarCode = 4;

// Bar codes of this form are reserved and never sent as a client identifier.
bool IsReservedBarCode(const char* value)
{
    static const boost::regex reserved("^255[0-9]{10,10}$");
    return boost::regex_match(value, reserved);
}

}  // namespace

CValidator::CValidator(ulmarsh::ISysObject* node) : CObjectEx(node), ulmarsh::CInterfaceImpl<IValidator>(node) {}

bool CValidator::ValidateInt(const char* name, const int* value)
{
    CRule rule(*this, name);
    if (!rule.Found()) return false;
    if (value == nullptr) return RefuseMissingValue(name);
    const std::string list = rule.Attribute("enum");
    if (!list.empty()) {
        if (EnumListHolds(list, *value)) return true;
        QOR_LOG_ERR("Значение %s не соответствует ограничениям не соответствует ни одному из перечисленных %d != [%s]",
                    name, *value, list.c_str());
        return false;
    }
    const int min = rule.Int("min");
    const int max = rule.Int("max");
    if (*value >= min && *value <= max) return true;
    QOR_LOG_ERR("Значение %s не соответствует ограничениям  %d <= %d <= %d", name, min, *value, max);
    return false;
}

bool CValidator::ValidateInt64(const char* name, const long long* value)
{
    CRule rule(*this, name);
    if (!rule.Found()) return false;
    if (value == nullptr) return RefuseMissingValue(name);
    const long long min = rule.Int64("min");
    const long long max = rule.Int64("max");
    if (*value >= min && *value <= max) return true;
    QOR_LOG_ERR("Значение %s не соответствует ограничениям  %lld <= %lld <= %lld", name, min, *value, max);
    return false;
}

bool CValidator::ValidateDouble(const char* name, const double* value)
{
    CRule rule(*this, name);
    if (!rule.Found()) return false;
    if (value == nullptr) return RefuseMissingValue(name);
    const double min = rule.Double("min");
    const double max = rule.Double("max");
    // NaN compares neither above nor below: it must not reach the centre as
    // a quantity or an amount.
    if (std::isfinite(*value) && *value >= min && *value <= max) return true;
    QOR_LOG_ERR("Значение %s не соответствует ограничениям  %f <= %f <= %f", name, min, *value, max);
    return false;
}

bool CValidator::ValidateString(const char* name, const char* text)
{
    CRule rule(*this, name);
    if (!rule.Found()) return false;
    text = TextOrEmpty(text);
    const int maxLength = rule.Int("maxlen");
    const int minLength = rule.Int("minlen");
    const CFormat format(rule.Attribute("format"));
    const int length = Utf8Length(reinterpret_cast<const unsigned char*>(text), -1);
    // Compared unsigned: a negative maximum allows any length, a negative
    // minimum refuses every text.
    if (static_cast<unsigned>(length) > static_cast<unsigned>(maxLength)) {
        QOR_LOG_ERR("Длина %s превосходит максимально допустимую %d > %d", name, length, maxLength);
        return false;
    }
    if (static_cast<unsigned>(length) < static_cast<unsigned>(minLength)) {
        QOR_LOG_ERR("Длина %s меньше минимально допустимой %d < %d", name, length, minLength);
        return false;
    }
    // Every byte, not one per character: a control byte after a multi-byte
    // letter is refused too.
    for (const char* p = text; *p != '\0'; ++p) {
        if (!format.Allows(static_cast<unsigned char>(*p))) {
            QOR_LOG_ERR("Недопустимый символ %c в значении %s", *p, name);
            return false;
        }
    }
    return true;
}

bool CValidator::ValidateDateTime(const char* name, const char* text)
{
    name = TextOrEmpty(name);
    text = TextOrEmpty(text);
    if (std::strlen(text) != 14) {
        QOR_LOG_ERR("Неверный формат %s длина должны быть 14 символов", name);
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            QOR_LOG_ERR("Недопустимый символ %c в %s", *p, name);
            return false;
        }
    }
    // Fourteen digits: read as fixed fields, no scanner needed.
    const auto digits = [text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = digits(0, 4), month = digits(4, 2), day = digits(6, 2), hour = digits(8, 2),
              minute = digits(10, 2), second = digits(12, 2);
    // Each field has at most four digits: all fit the record's 16 bits.
    const auto field = [](int value) { return static_cast<std::uint16_t>(value); };
    const ulmarsh::CDateTime time(field(year), field(month), field(day), field(hour), field(minute), field(second), 0);
    std::int64_t seconds = 0;
    if (time.ToSeconds(&seconds)) return true;
    QOR_LOG_ERR("Неверное значение времени %04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return false;
}

bool CValidator::ValidateClientID(const char* name, int clientIdType, const char* clientId)
{
    if (clientIdType < 1 || clientIdType > 9) {
        QOR_LOG_ERR("Неверный тип %s = %d", TextOrEmpty(name), clientIdType);
        return false;
    }
    CRule section(*this, name, CElement::Section);
    if (!section.Found()) return false;
    clientId = TextOrEmpty(clientId);
    const ClientIdKind& kind = kClientIdKinds[clientIdType - 1];
    if (kind.first != nullptr && std::strchr(clientId, ':') != nullptr)
        return ValidateSplit(clientId, kind.first, kind.second);
    if (clientIdType == kBarCode && IsReservedBarCode(clientId)) {
        QOR_LOG_ERR("%s", "");
        return false;
    }
    // The rule is looked up inside the section, where the cursor stands.
    return ValidateString(kind.whole, clientId);
}

bool CValidator::ValidateSplit(const char* value, const char* firstRule, const char* secondRule)
{
    const char* colon = std::strchr(value, ':');
    return ValidateString(firstRule, std::string(value, colon).c_str()) && ValidateString(secondRule, colon + 1);
}

bool CValidator::RefuseMissingValue(const char* name)
{
    QOR_LOG_ERR("Неверное значение [%s]", name);
    return false;
}

}  // namespace loyalty
