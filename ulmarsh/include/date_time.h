// CDateTime: a local date and time to the millisecond.
#pragma once

#include <cstdint>
#include <ctime>

#include "common/civil_time.h"
#include "common/wall_clock.h"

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

    // The local time of seconds after the epoch with the given millisecond;
    // all fields 0 for a time the library cannot break down (a year beyond
    // int, never a clock's or a file's).
    CDateTime(std::int64_t seconds, int millisecond)
        : m_year(0), m_month(0), m_day(0), m_hour(0), m_minute(0), m_second(0), m_millisecond(0)
    {
        struct tm local = {};
        if (civil::LocalFields(seconds, &local)) SetFrom(local, millisecond);
    }

    static CDateTime Now()
    {
        const wall_clock::Reading now = wall_clock::Now();
        return CDateTime(now.seconds, static_cast<int>(now.microseconds / 1000));
    }

    // Seconds after the epoch of the fields as local time, the zone deciding
    // on daylight saving; milliseconds are ignored. Fields out of their
    // range normalise (month 13 is next January). False when the zone's
    // offset cannot be read.
    bool ToSeconds(std::int64_t* seconds) const
    {
        return civil::LocalSeconds(m_year, m_month, m_day, m_hour, m_minute, m_second, seconds);
    }

    // Milliseconds from other to this (negative when other is later); the
    // fields read as UTC for a time whose zone offset cannot be read.
    long long DiffMs(const CDateTime& other) const
    {
        return (SecondsOrUtc() - other.SecondsOrUtc()) * 1000 +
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
    std::int64_t SecondsOrUtc() const
    {
        std::int64_t seconds = 0;
        return ToSeconds(&seconds) ? seconds
                                   : civil::SecondsFromFields(m_year, m_month, m_day, m_hour, m_minute, m_second);
    }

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
