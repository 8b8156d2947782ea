// CLogWriter: the framework's daily log files, one per log name and day.
#pragma once

#include <pthread.h>

#include <cstdio>
#include <list>
#include <map>
#include <set>
#include <string>

#include "common/linux/Mutex.h"
#include "date_time.h"
#include "log_writer_interface.h"
#include "object.h"

// Every text gets the local time, the calling thread and the next running
// number, and goes to "<logpath><yymmdd>_<log name>.log" of the day it was
// given. Any thread may call it; one recursive mutex guards the running
// number, the open files and the kept-back records.
class CLogWriter : public ulmarsh::CObject, public ulmarsh::ILogWriter, public ulmarsh::ILogWriter_V3
{
public:
    static constexpr const char* TypeId = "0B74ED5E-A66C-4770-AE23-F1D68A0695AF";

    explicit CLogWriter(ulmarsh::ISysObject* node);
    // Closes the open files; kept-back records are dropped unwritten.
    ~CLogWriter() override;

    // "ulmarsh::ILogWriter_V2" and "ulmarsh::ILogWriter_V3" are plain bases,
    // not registered parts: answered here, with a reference added.
    ulmarsh::Interface* QueryAggregated(const char* id) override;
    // Reads the setting "logpath" (placeholders filled); always 0.
    int OnCreate() override;

    void Write(const char* logName, const char* text) override;
    void WriteDeferred(const char* logName, const char* text, int deferred) override;
    void DiscardDeferred() override;
    void FlushDeferred() override;

protected:
    // WriteDeferred with the time given rather than read from the clock.
    void WriteAt(const char* logName, const char* text, int deferred, const ulmarsh::CDateTime& when);

private:
    struct LogRecord
    {
        ulmarsh::CDateTime time;
        std::string fileName;
        // Deferred records are matched by the full thread identity; the file
        // shows its low 32 bits.
        pthread_t thread;
        int sequence;
        std::string text;
    };

    LogRecord BuildRecord(const char* logName, const char* text, const ulmarsh::CDateTime& when);
    void WriteRecord(const LogRecord& record);
    FILE* FileFor(const std::string& fileName, std::string* refused);
    void CloseFiles();

    std::string m_logPath;
    std::string m_currentDay;
    int m_sequence;
    std::map<std::string, FILE*> m_files;
    std::set<std::string> m_refused;  // the day's files whose directory the walk refused, said once
    CMutex m_mutex;
    std::list<LogRecord> m_pending;
};
