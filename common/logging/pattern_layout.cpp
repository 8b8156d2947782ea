#include "common/logging/pattern_layout.h"

#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <ctime>

#include "common/logging/log_periods.h"

const char kOwnPatternLayout[] = "qor::PatternLayout";

namespace {

// log4cplus's format of a date the pattern gives none.
const char kDefaultDateFormat[] = "%Y-%m-%d %H:%M:%S";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of digits at pattern[*at], read on; fallback when none.
size_t Number(const std::string& pattern, size_t* at, size_t fallback)
{
    if (*at >= pattern.size() || !IsDigit(pattern[*at])) return fallback;
    size_t value = 0;
    while (*at < pattern.size() && IsDigit(pattern[*at])) value = value * 10 + size_t(pattern[(*at)++] - '0');
    return value;
}

// The pattern's ConversionPattern with its parts, as a layout of its own.
std::unique_ptr<log4cplus::PatternLayout> PartLayout(const log4cplus::helpers::Properties& properties,
                                                     const std::string& part)
{
    if (part.empty()) return nullptr;
    log4cplus::helpers::Properties own(properties);
    own.removeProperty("Pattern");
    own.setProperty("ConversionPattern", part);
    return std::make_unique<log4cplus::PatternLayout>(own);
}

std::string PatternOf(const log4cplus::helpers::Properties& properties)
{
    // As log4cplus reads it: the older name first, when set.
    return properties.exists("Pattern") ? properties.getProperty("Pattern")
                                        : properties.getProperty("ConversionPattern");
}

}  // namespace

void CPatternLayout::Split(const std::string& pattern, std::vector<std::string>* parts, std::vector<Date>* dates)
{
    parts->assign(1, std::string());
    dates->clear();
    for (size_t at = 0; at < pattern.size();) {
        const size_t start = at;
        if (pattern[at] != '%' || at + 1 >= pattern.size()) {
            parts->back() += pattern[at++];
            continue;
        }
        ++at;
        if (pattern[at] == '%') {
            parts->back() += "%%";
            ++at;
            continue;
        }
        Date date;
        date.leftAligned = pattern[at] == '-';
        if (date.leftAligned) ++at;
        date.minWidth = Number(pattern, &at, 0);
        if (at < pattern.size() && pattern[at] == '.') {
            ++at;
            date.maxWidth = Number(pattern, &at, std::string::npos);
        }
        if (at >= pattern.size() || (pattern[at] != 'd' && pattern[at] != 'D')) {
            // Not a date: log4cplus's own, as written.
            parts->back() += pattern.substr(start, at - start);
            continue;
        }
        date.local = pattern[at++] == 'D';
        date.format = kDefaultDateFormat;
        if (at < pattern.size() && pattern[at] == '{') {
            // Unclosed, log4cplus drops the rest of the pattern.
            const size_t end = pattern.find('}', at);
            if (end != std::string::npos && end > at + 1) date.format = pattern.substr(at + 1, end - at - 1);
            at = end != std::string::npos ? end + 1 : pattern.size();
        }
        dates->push_back(date);
        parts->emplace_back();
    }
}

std::string CPatternLayout::Fit(const Date& date, std::string text)
{
    // As log4cplus: a too long text keeps its end, a short one is padded.
    if (date.maxWidth != std::string::npos && text.size() > date.maxWidth) {
        text.erase(0, text.size() - date.maxWidth);
    } else if (text.size() < date.minWidth) {
        const std::string pad(date.minWidth - text.size(), ' ');
        text = date.leftAligned ? text + pad : pad + text;
    }
    return text;
}

// Read as FormattedTime reads it, so that the pieces written one by one and
// joined by the milliseconds give its text.
CPatternLayout::DatePieces CPatternLayout::Cut(const std::string& format)
{
    DatePieces pieces;
    std::string piece;
    for (size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] != '%' || next == '\0') {
            piece += format[i];
            continue;
        }
        if (next == 'q' || next == 'Q') {
            pieces.formats.push_back(piece);
            piece.clear();
            pieces.marks += next;
        } else {
            piece += {'%', next};
        }
        ++i;
    }
    pieces.formats.push_back(piece);
    pieces.texts.resize(pieces.formats.size());
    return pieces;
}

std::string CPatternLayout::DateText(size_t date, long long seconds, long microseconds)
{
    const auto when = static_cast<std::time_t>(seconds);
    if (when != seconds) return Fit(m_dates[date], std::string());
    std::lock_guard<std::mutex> guard(m_piecesLock);
    DatePieces& pieces = m_pieces[date];
    if (!pieces.written || pieces.seconds != seconds) {
        for (size_t i = 0; i < pieces.formats.size(); ++i)
            pieces.texts[i] = FormattedTime(pieces.formats[i], when, 0, m_dates[date].local);
        pieces.written = true;
        pieces.seconds = seconds;
    }
    std::string text = pieces.texts[0];
    // As "%03ld" and "%03ld.%03ld" write them: microseconds lie in [0, 999999].
    const auto threeDigits = [&text](long value) {
        text += static_cast<char>('0' + value / 100);
        text += static_cast<char>('0' + value / 10 % 10);
        text += static_cast<char>('0' + value % 10);
    };
    for (size_t i = 0; i < pieces.marks.size(); ++i) {
        threeDigits(microseconds / 1000);
        if (pieces.marks[i] == 'Q') {
            text += '.';
            threeDigits(microseconds % 1000);
        }
        text += pieces.texts[i + 1];
    }
    return Fit(m_dates[date], std::move(text));
}

CPatternLayout::CPatternLayout(const log4cplus::helpers::Properties& properties) : Layout(properties)
{
    std::vector<std::string> parts;
    Split(PatternOf(properties), &parts, &m_dates);
    for (const std::string& part : parts) m_parts.push_back(PartLayout(properties, part));
    for (const Date& date : m_dates) m_pieces.push_back(Cut(date.format));
}

CPatternLayout::~CPatternLayout() = default;

void CPatternLayout::formatAndAppend(log4cplus::tostream& output, const log4cplus::spi::InternalLoggingEvent& event)
{
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(event.getTimestamp().time_since_epoch()).count();
    const long long seconds = sinceEpoch >= 0 ? sinceEpoch / 1000000 : (sinceEpoch - 999999) / 1000000;
    const long microseconds = static_cast<long>(sinceEpoch - seconds * 1000000);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i]) m_parts[i]->formatAndAppend(output, event);
        if (i < m_dates.size()) output << DateText(i, seconds, microseconds);
    }
}
