// CDateTime: a local date and time to the millisecond.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <ctime>

namespace ulmarsh {

class CDateTime
{
public:
    CDateTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour, std::uint16_t minute,
              std::uint16_t second, std::uint16_t millisecond)
        : m_year(year),
          m_month(month),
          m_day(day),
          m_hour(hour),
          m_minute(minute),
          m_second(second),
          m_millisecond(millisecond)
    {
    }

    // The local time of *when with the given millisecond.
    CDateTime(const time_t* when, int millisecond)
    {
        struct tm local = {};
        localtime_r(when, &local);
        SetFrom(local, millisecond);
    }

    static CDateTime Now()
    {
        struct timeval tv = {};
        gettimeofday(&tv, nullptr);
        const time_t seconds = tv.tv_sec;
        return CDateTime(&seconds, static_cast<int>(tv.tv_usec / 1000));
    }

    // mktime of the fields, the library deciding on daylight saving;
    // milliseconds are ignored.
    time_t ToTimeT() const
    {
        struct tm local = {};
        local.tm_year = m_year - 1900;
        local.tm_mon = m_month - 1;
        local.tm_mday = m_day;
        local.tm_hour = m_hour;
        local.tm_min = m_minute;
        local.tm_sec = m_second;
        local.tm_isdst = -1;
        return mktime(&local);
    }

    // Milliseconds from other to this (negative when other is later).
    long long DiffMs(const CDateTime& other) const
    {
        return static_cast<long long>(ToTimeT() - other.ToTimeT()) * 1000 +
               (static_cast<int>(m_millisecond) - static_cast<int>(other.m_millisecond));
    }

    // Whole hours from other to this, truncated toward zero.
    long long DiffHours(const CDateTime& other) const { return DiffMs(other) / 3600000; }

    std::uint16_t Year() const { return m_year; }
    std::uint16_t Month() const { return m_month; }
    std::uint16_t Day() const { return m_day; }
    std::uint16_t Hour() const { return m_hour; }
    std::uint16_t Minute() const { return m_minute; }
    std::uint16_t Second() const { return m_second; }
    std::uint16_t Millisecond() const { return m_millisecond; }

private:
    void SetFrom(const struct tm& local, int millisecond)
    {
        m_year = static_cast<std::uint16_t>(local.tm_year + 1900);
        m_month = static_cast<std::uint16_t>(local.tm_mon + 1);
        m_day = static_cast<std::uint16_t>(local.tm_mday);
        m_hour = static_cast<std::uint16_t>(local.tm_hour);
        m_minute = static_cast<std::uint16_t>(local.tm_min);
        m_second = static_cast<std::uint16_t>(local.tm_sec);
        m_millisecond = static_cast<std::uint16_t>(millisecond);
    }

    std::uint16_t m_year;
    std::uint16_t m_month;
    std::uint16_t m_day;
    std::uint16_t m_hour;
    std::uint16_t m_minute;
    std::uint16_t m_second;
    std::uint16_t m_millisecond;
};

}  // namespace ulmarsh
