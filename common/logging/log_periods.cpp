/*
 * Turns times into period bounds and file names for rolling logs. PeriodStart cuts the local
 * calendar fields down to the period, NextPeriod steps one unit on from there, and both return to
 * seconds through SecondsOf. FormattedTime cuts a format at its milliseconds, has strftime write
 * the pieces and puts the digits between them. TimeFormatOf derives such a format, and the period
 * it implies, from a file name pattern. Nothing is kept between calls.
 */
#include "common/logging/log_periods.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "common/civil_time.h"

// PeriodNameOf indexes this table by the enumerator's value, so a row and its Period must move
// together. The lengths are nominal, a month being 31 days; NextPeriod adds one only when local
// time cannot be read.
const PeriodName kPeriods[6] = {
    {"MONTHLY", "%Y-%m", 31 * 24 * 3600},      {"WEEKLY", "%Y-%W", 7 * 24 * 3600}, {"DAILY", "%Y-%m-%d", 24 * 3600},
    {"TWICE_DAILY", "%Y-%m-%d-%p", 12 * 3600}, {"HOURLY", "%Y-%m-%d-%H", 3600},    {"MINUTELY", "%Y-%m-%d-%H-%M", 60},
};

const PeriodName& PeriodNameOf(Period period)
{
    return kPeriods[static_cast<int>(period)];
}

namespace {

// The seconds of local fields (normalised, in 64 bits); the fields read as
// UTC where the zone's offset cannot be read, so that a period still ends.
std::time_t SecondsOf(const struct tm& local)
{
    const std::int64_t year = local.tm_year + 1900LL;
    std::int64_t seconds = 0;
    if (civil::LocalSeconds(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, &seconds))
        return seconds;
    return civil::SecondsFromFields(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

std::time_t PeriodStart(std::time_t when, Period period)
{
    struct tm local;
    if (!civil::LocalFields(when, &local)) return when;
    local.tm_sec = 0;
    if (period != Period::Minutely) local.tm_min = 0;
    if (period == Period::TwiceDaily) local.tm_hour = local.tm_hour >= 12 ? 12 : 0;
    // Monthly, Weekly and Daily stand first in the enum, and this comparison rests on that order.
    if (period <= Period::Daily) local.tm_hour = 0;
    // tm_wday counts from Sunday as 0. The day may fall to zero or below: Wednesday the 2nd gives
    // -1, which SecondsOf must resolve into the month before.
    if (period == Period::Weekly) local.tm_mday -= local.tm_wday;
    if (period == Period::Monthly) local.tm_mday = 1;
    return SecondsOf(local);
}

// Steps from the period's start, as stepping from when could skip a month: 31 January plus one
// month is 31 February, which normalises into March. Calendar fields are stepped, not a length
// added, so that a day of 23 or 25 hours still ends at local midnight.
std::time_t NextPeriod(std::time_t when, Period period)
{
    const std::time_t start = PeriodStart(when, period);
    struct tm local;
    if (!civil::LocalFields(start, &local)) return start + PeriodNameOf(period).length;
    switch (period) {
        case Period::Monthly:
            ++local.tm_mon;
            break;
        case Period::Weekly:
            local.tm_mday += 7;
            break;
        case Period::Daily:
            ++local.tm_mday;
            break;
        case Period::TwiceDaily:
            local.tm_hour += 12;
            break;
        case Period::Hourly:
            ++local.tm_hour;
            break;
        case Period::Minutely:
            ++local.tm_min;
            break;
    }
    return SecondsOf(local);
}

MillisecondsCut CutAtMilliseconds(const std::string& pattern)
{
    MillisecondsCut cut;
    std::string format;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] != '%' || next == '\0') {
            format += pattern[i];
            continue;
        }
        if (next == 'q' || next == 'Q') {
            cut.formats.push_back(format);
            format.clear();
            cut.marks += next;
        } else {
            // Other pairs are copied whole, so in "%%q" the q is text and no mark.
            format += {'%', next};
        }
        ++i;
    }
    // Pushed even when empty: "%S,%q" gives "%S," and "" around the mark q, and FormattedTime
    // reads a format after each mark.
    cut.formats.push_back(format);
    return cut;
}

std::string TimeText(const std::string& format, std::time_t when, bool local)
{
    struct tm fields = {};
    if (format.empty() || !(local ? civil::LocalFields(when, &fields) : gmtime_r(&when, &fields) != nullptr))
        return format;
    std::string text(format.size() * 4 + 64, '\0');
    for (;;) {
        // The format is the settings' own, as log4cplus takes it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const size_t length = std::strftime(&text[0], text.size(), format.c_str(), &fields);
#pragma GCC diagnostic pop
        // strftime returns 0 both for a buffer too small and for a text that is truly empty, so
        // the buffer doubles until it is past 4096 bytes; after that the text is taken as empty.
        if (length > 0 || text.size() > 4096) return text.substr(0, length);
        text.resize(text.size() * 2);
    }
}

void AppendMilliseconds(char mark, long microseconds, std::string& text)
{
    // As "%03ld" and "%03ld.%03ld" write them: microseconds lie in [0, 999999].
    const auto threeDigits = [&text](long value) {
        // Holds for 0 to 999 only: 7 gives 007. No terminator is stored, hence the append by size.
        const char digits[] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                               static_cast<char>('0' + value % 10)};
        text.append(digits, sizeof digits);
    };
    threeDigits(microseconds / 1000);
    if (mark != 'Q') return;
    text += '.';
    threeDigits(microseconds % 1000);
}

// As log4cplus's getFormattedTime, on the kit's own 64-bit time: the
// library's own holds seconds in 32 bits on 32-bit x86.
std::string FormattedTime(const std::string& pattern, std::time_t when, long microseconds, bool local)
{
    const MillisecondsCut cut = CutAtMilliseconds(pattern);
    std::string text = TimeText(cut.formats[0], when, local);
    for (size_t i = 0; i < cut.marks.size(); ++i) {
        AppendMilliseconds(cut.marks[i], microseconds, text);
        text += TimeText(cut.formats[i + 1], when, local);
    }
    return text;
}

// Reads runs of one letter inside the braces: "app.%d{yyyy-MM-dd-HH}" gives "app.%Y-%m-%d-%H" and
// Hourly. The finest unit flagged in the whole pattern decides; seconds set no flag, and with no
// flag set the period is Monthly.
std::string TimeFormatOf(const std::string& pattern, Period* period)
{
    std::string format;
    bool minute = false, hour = false, day = false, week = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%d") != 0) {
            format += pattern[i];
            continue;
        }
        if (pattern.compare(i, 3, "%d{") != 0) {
            format += "%Y-%m-%d";
            day = true;
            ++i;
            continue;
        }
        const size_t end = pattern.find('}', i + 3);
        // An unclosed brace drops the rest of the pattern; units read before it still count.
        if (end == std::string::npos) break;
        const std::string date = pattern.substr(i + 3, end - i - 3);
        for (size_t at = 0; at < date.size();) {
            const char letter = date[at];
            // The search gives npos when the run reaches the end, so min clamps it to the size.
            const size_t run = std::min(date.find_first_not_of(letter, at), date.size()) - at;
            at += run;
            switch (letter) {
                case 'y':
                    format += run == 2 ? "%y" : "%Y";
                    break;
                case 'M':
                    format += run <= 2 ? "%m" : run == 3 ? "%b" : "%B";
                    break;
                case 'w':
                    format += "%W";
                    week = true;
                    break;
                case 'd':
                    format += "%d";
                    day = true;
                    break;
                case 'H':
                    format += "%H";
                    hour = true;
                    break;
                case 'm':
                    format += "%M";
                    minute = true;
                    break;
                case 's':
                    format += "%S";
                    break;
                default:
                    format.append(run, letter);
            }
        }
        i = end;
    }
    *period = minute ? Period::Minutely
              : hour ? Period::Hourly
              : day  ? Period::Daily
              : week ? Period::Weekly
                     : Period::Monthly;
    return format;
}
