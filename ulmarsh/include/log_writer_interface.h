#pragma once
// The daily log writer's interfaces. Their operation order is shared by
// separately built modules: new operations go at the end only.

#include "interface.h"

namespace ulmarsh {

class ILogWriter : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::ILogWriter_V2";

    // Stamps text with the local time, the calling thread and the next running
    // number and appends it to the day's file of logName. Nothing is reported:
    // a file that cannot be opened loses the record. Both texts stay the
    // caller's.
    virtual void Write(const char* logName, const char* text) = 0;
    ~ILogWriter() override {}
};

class ILogWriter_V3 : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::ILogWriter_V3";

    // As ILogWriter::Write when deferred is 0; otherwise the record (numbered
    // and timed now) is kept back for the calling thread until it flushes or
    // discards its records.
    virtual void WriteDeferred(const char* logName, const char* text, int deferred) = 0;
    // Drops the calling thread's kept-back records; other threads' stay.
    virtual void DiscardDeferred() = 0;
    // Writes the calling thread's kept-back records in the order given, each
    // to the file of the day it was given; other threads' stay.
    virtual void FlushDeferred() = 0;
    ~ILogWriter_V3() override {}
};

}  // namespace ulmarsh
