#pragma once

// The periods log4cplus's date-rolling appenders roll over by, as log4cplus
// counts them: where one begins and ends in local time, and the file names
// its date patterns give.

#include <ctime>
#include <string>
#include <vector>

enum class Period
{
    Monthly,
    Weekly,
    Daily,
    TwiceDaily,
    Hourly,
    Minutely
};

struct PeriodName
{
    const char* schedule;     // DailyRollingFileAppender's Schedule
    const char* datePattern;  // its default DatePattern
    std::time_t length;       // for MaxHistory: as log4cplus counts them
};

// The periods' names, in the order of Period.
extern const PeriodName kPeriods[6];

const PeriodName& PeriodNameOf(Period period);

// The start of the period when lies in, local time (a week begins on
// Sunday).
std::time_t PeriodStart(std::time_t when, Period period);

// The start of the period after the one when lies in.
std::time_t NextPeriod(std::time_t when, Period period);

// A time format (log4cplus's: strftime's, with %q the milliseconds and %Q
// the milliseconds and their fraction) cut at its milliseconds: strftime
// formats, one more than the marks ('q' or 'Q') between them.
struct MillisecondsCut
{
    std::vector<std::string> formats;
    std::string marks;
};
MillisecondsCut CutAtMilliseconds(const std::string& pattern);

// The strftime format filled with when, in local time or UTC; the format
// itself when the library cannot break when down.
std::string TimeText(const std::string& format, std::time_t when, bool local);

// Appends the milliseconds of microseconds as mark asks ("%03ld", or for 'Q'
// "%03ld.%03ld" with their fraction) to text.
void AppendMilliseconds(char mark, long microseconds, std::string& text);

// pattern (log4cplus's time format: strftime's, with %q the milliseconds
// and %Q the milliseconds and their fraction) filled with when and its
// microseconds, in local time or UTC; the format itself when the library
// cannot break when down.
std::string FormattedTime(const std::string& pattern, std::time_t when, long microseconds, bool local);

// pattern filled with when, a whole second, local time.
inline std::string FormattedTime(const std::string& pattern, std::time_t when)
{
    return FormattedTime(pattern, when, 0, true);
}

// A FilenamePattern's "%d{yyyy-MM-dd}" conversions (or a bare "%d") as a
// time format, and *period the shortest period they tell apart, as log4cplus
// reads them.
std::string TimeFormatOf(const std::string& pattern, Period* period);
