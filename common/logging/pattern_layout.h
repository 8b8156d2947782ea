// The kit's PatternLayout, in log4cplus's place (the settings name either):
// log4cplus's own writes a line's date (%d, %D) through the library's
// time_t, which Debian's 32-bit x86 build keeps in 32 bits, so that from
// 2038-01-19 every line would carry a wrong date. Here the dates are
// written from the line's time in 64 bits; the rest of the pattern is
// log4cplus's, unchanged. The message, level, logger name, line end and
// literal text, as the day log's pattern has them, are written here as
// log4cplus writes them, straight into the line: log4cplus's converters go
// through a stream each, for every line heard.
#pragma once

#include <log4cplus/helpers/property.h>
#include <log4cplus/layout.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/logging/log_periods.h"

class CPatternLayout : public log4cplus::Layout
{
public:
    // Reads ConversionPattern (or Pattern, as log4cplus does) of properties.
    explicit CPatternLayout(const log4cplus::helpers::Properties& properties);
    ~CPatternLayout() override;

    void formatAndAppend(log4cplus::tostream& output, const log4cplus::spi::InternalLoggingEvent& event) override;
    // Appends event's line to line: what formatAndAppend writes.
    void Format(std::string& line, const log4cplus::spi::InternalLoggingEvent& event);

    // A date of the pattern: its strftime format, with log4cplus's %q
    // (milliseconds) and %Q (milliseconds and their fraction), in UTC (%d)
    // or local time (%D), and the width its modifiers give.
    struct Width
    {
        size_t minWidth = 0;
        size_t maxWidth = std::string::npos;
        bool leftAligned = false;
    };
    struct Date : Width
    {
        std::string format;
        bool local = false;
    };
    // pattern cut at each date: the parts around them (one more than the
    // dates, an empty one where two touch) and the dates, in order.
    static void Split(const std::string& pattern, std::vector<std::string>* parts, std::vector<Date>* dates);

private:
    // What the kit writes of a part itself: literal text (what 0), or the
    // message ('m'), level ('p') or logger name ('c') fitted to its width.
    struct Piece
    {
        char what = 0;
        std::string text;
        Width width;
    };
    // A part of the pattern between dates: the kit's pieces, or, for what
    // they do not cover, log4cplus's layout of it; neither for an empty one.
    struct Part
    {
        std::vector<Piece> pieces;
        std::unique_ptr<log4cplus::PatternLayout> layout;
    };
    // part's pieces, false when it holds more than the kit writes itself.
    static bool Pieces(const std::string& part, std::vector<Piece>* pieces);
    static void AppendPart(const Part& part, std::string& line, const log4cplus::spi::InternalLoggingEvent& event);

    // A date's format cut at its milliseconds (%q, %Q) and its pieces as
    // written for the last second: the calendar is read and written once a
    // second, not once a line.
    struct DatePieces
    {
        MillisecondsCut cut;
        bool written = false;
        long long seconds = 0;
        std::vector<std::string> texts;  // cut's formats written
    };
    // Appends text cut or padded to width to line; inline, as every field
    // of every line heard passes here.
    static void AppendFitted(const Width& width, const std::string& text, std::string& line)
    {
        // As log4cplus: a too long text keeps its end, a short one is padded.
        // The fitting text first: most are.
        if (text.size() >= width.minWidth && text.size() <= width.maxWidth) {
            line += text;
        } else if (text.size() > width.maxWidth) {
            line.append(text, text.size() - width.maxWidth, std::string::npos);
        } else {
            if (!width.leftAligned) line.append(width.minWidth - text.size(), ' ');
            line += text;
            if (width.leftAligned) line.append(width.minWidth - text.size(), ' ');
        }
    }
    // Appends the text of the date-th date of seconds and microseconds after
    // the epoch to line.
    void AppendDate(size_t date, long long seconds, long microseconds, std::string& line);

    std::vector<Part> m_parts;
    std::vector<Date> m_dates;
    std::mutex m_piecesLock;
    std::vector<DatePieces> m_pieces;
};

// The name the kit's layout is registered under.
extern const char kOwnPatternLayout[];
