/*
 * Writes log lines by a pattern, doing the dates itself and handing log4cplus only the parts it
 * cannot write. The constructor splits the pattern at its dates and turns each part between them
 * into pieces, or into a log4cplus layout where Pieces gives up. Format then walks parts and dates
 * in turn, appending to one string. Parts and dates are set up once; the date texts cached for the
 * last second change from line to line, under m_piecesLock.
 */
#include "common/logging/pattern_layout.h"

#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include <chrono>
#include <ctime>
#include <sstream>

#include "common/logging/log_periods.h"

const char kOwnPatternLayout[] = "qor::PatternLayout";

namespace {

// log4cplus's format of a date the pattern gives none.
const char kDefaultDateFormat[] = "%Y-%m-%d %H:%M:%S";

// Compared directly, as std::isdigit is undefined for a negative char, which a pattern's non-ASCII
// bytes may be.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of digits at pattern[*at], read on; fallback when none.
size_t Number(const std::string& pattern, size_t* at, size_t fallback)
{
    // Without a digit *at stays where it is, so the caller goes on at the same character.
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
    // Pattern would win over ConversionPattern, and the layout would then write the whole pattern
    // in place of this part.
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

// For example "%D{%H:%M} %m%n" gives the parts "" and " %m%n" and one local date of format
// "%H:%M". It starts with one part and each date adds another, which keeps the parts one ahead of
// the dates.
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
            // Kept as two signs, since the part is read again, by Pieces or by log4cplus, and
            // becomes one sign there.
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
            // Only the sign and its modifiers are copied so far; the conversion letter is taken as
            // an ordinary character on the next pass.
            continue;
        }
        date.local = pattern[at++] == 'D';
        date.format = kDefaultDateFormat;
        if (at < pattern.size() && pattern[at] == '{') {
            // Unclosed, log4cplus drops the rest of the pattern.
            const size_t end = pattern.find('}', at);
            // Empty braces leave the default format in place.
            if (end != std::string::npos && end > at + 1) date.format = pattern.substr(at + 1, end - at - 1);
            at = end != std::string::npos ? end + 1 : pattern.size();
        }
        dates->push_back(date);
        parts->emplace_back();
    }
}

// On false, pieces may hold the beginning of the part. That does no harm, as the constructor then
// sets a layout and AppendPart looks at the layout first.
bool CPatternLayout::Pieces(const std::string& part, std::vector<Piece>* pieces)
{
    pieces->clear();
    // Joins neighbouring text into one piece: " - %n" becomes the single literal " - " with its
    // line feed.
    const auto literal = [pieces]() -> std::string& {
        if (pieces->empty() || pieces->back().what != 0) pieces->emplace_back();
        return pieces->back().text;
    };
    for (size_t at = 0; at < part.size();) {
        if (part[at] != '%') {
            literal() += part[at++];
            continue;
        }
        if (++at >= part.size()) return false;
        if (part[at] == '%') {
            literal() += '%';
            ++at;
            continue;
        }
        Piece piece;
        piece.width.leftAligned = part[at] == '-';
        if (piece.width.leftAligned) ++at;
        // Widths as plain numbers only; anything else is log4cplus's to read.
        if (at < part.size() && part[at] == '0') return false;
        piece.width.minWidth = Number(part, &at, 0);
        if (at < part.size() && part[at] == '.') {
            ++at;
            if (at >= part.size() || !IsDigit(part[at]) || part[at] == '0') return false;
            piece.width.maxWidth = Number(part, &at, std::string::npos);
        }
        if (at >= part.size()) return false;
        piece.what = part[at++];
        const bool plain =
            piece.width.minWidth == 0 && piece.width.maxWidth == std::string::npos && !piece.width.leftAligned;
        // With a width or alignment, %n falls through to the check below and the whole part goes
        // to log4cplus.
        if (piece.what == 'n' && plain) {
            literal() += '\n';
            continue;
        }
        if (piece.what != 'm' && piece.what != 'p' && piece.what != 'c') return false;
        // A logger name's precision is log4cplus's.
        if (piece.what == 'c' && at < part.size() && part[at] == '{') return false;
        pieces->push_back(piece);
    }
    return true;
}

void CPatternLayout::AppendPart(const Part& part, std::string& line, const log4cplus::spi::InternalLoggingEvent& event)
{
    if (part.layout) {
        // The layout writes only to a stream, so its text goes through one of its own before
        // joining the line.
        std::ostringstream text;
        part.layout->formatAndAppend(text, event);
        line += text.str();
        return;
    }
    for (const Piece& piece : part.pieces) {
        switch (piece.what) {
            case 'm':
                AppendFitted(piece.width, event.getMessage(), line);
                break;
            case 'p':
                AppendFitted(piece.width, log4cplus::getLogLevelManager().toString(event.getLogLevel()), line);
                break;
            case 'c':
                AppendFitted(piece.width, event.getLoggerName(), line);
                break;
            default:
                // Most literals between the fields are one character.
                if (piece.text.size() == 1)
                    line.push_back(piece.text[0]);
                else
                    line += piece.text;
        }
    }
}

void CPatternLayout::AppendDate(size_t date, long long seconds, long microseconds, std::string& line)
{
    const Width& width = m_dates[date];
    const auto when = static_cast<std::time_t>(seconds);
    // Where time_t has 32 bits, a second such as 2147483648 does not survive the cast. The date is
    // then left blank, padded to its minimum width, so that no wrong one is written.
    if (when != seconds) return AppendFitted(width, std::string(), line);
    // Unfitted, the date is written straight into the line.
    const bool fitted = width.minWidth != 0 || width.maxWidth != std::string::npos;
    std::string own;
    std::string& text = fitted ? own : line;
    // Held until the texts are appended, not just while they are rewritten: another thread's line
    // may bring a new second and replace them.
    std::lock_guard<std::mutex> guard(m_piecesLock);
    DatePieces& pieces = m_pieces[date];
    // The flag is needed besides the second, because seconds starts at 0, which is itself a valid
    // time.
    if (!pieces.written || pieces.seconds != seconds) {
        pieces.texts.resize(pieces.cut.formats.size());
        for (size_t i = 0; i < pieces.cut.formats.size(); ++i)
            pieces.texts[i] = TimeText(pieces.cut.formats[i], when, m_dates[date].local);
        pieces.written = true;
        pieces.seconds = seconds;
    }
    text += pieces.texts[0];
    for (size_t i = 0; i < pieces.cut.marks.size(); ++i) {
        // Milliseconds differ between lines of the same second, so they are written afresh and
        // never cached.
        AppendMilliseconds(pieces.cut.marks[i], microseconds, text);
        // Often empty: the milliseconds end the date.
        if (!pieces.texts[i + 1].empty()) text += pieces.texts[i + 1];
    }
    if (fitted) AppendFitted(width, own, line);
}

CPatternLayout::CPatternLayout(const log4cplus::helpers::Properties& properties) : Layout(properties)
{
    std::vector<std::string> parts;
    Split(PatternOf(properties), &parts, &m_dates);
    for (const std::string& part : parts) {
        m_parts.emplace_back();
        // One part beyond the pieces' reach goes to log4cplus whole, while the other parts keep
        // their own pieces.
        if (!Pieces(part, &m_parts.back().pieces)) m_parts.back().layout = PartLayout(properties, part);
    }
    // One entry for each date, in the same order: AppendDate uses one index for m_dates and
    // m_pieces.
    for (const Date& date : m_dates) m_pieces.push_back(DatePieces{CutAtMilliseconds(date.format), false, 0, {}});
}

CPatternLayout::~CPatternLayout() = default;

void CPatternLayout::formatAndAppend(log4cplus::tostream& output, const log4cplus::spi::InternalLoggingEvent& event)
{
    // Built whole first, so the stream gets the line in a single insertion.
    std::string line;
    Format(line, event);
    output << line;
}

void CPatternLayout::Format(std::string& line, const log4cplus::spi::InternalLoggingEvent& event)
{
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(event.getTimestamp().time_since_epoch()).count();
    // Rounds down before the epoch too: -1 microsecond gives second -1 and 999999 microseconds.
    // Plain division would give second 0 and -1, outside the range AppendMilliseconds can write.
    const long long seconds = sinceEpoch >= 0 ? sinceEpoch / 1000000 : (sinceEpoch - 999999) / 1000000;
    const long microseconds = static_cast<long>(sinceEpoch - seconds * 1000000);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        AppendPart(m_parts[i], line, event);
        // The last part has no date after it.
        if (i < m_dates.size()) AppendDate(i, seconds, microseconds, line);
    }
}
