// IFennow: the log archive manager as its users drive it. Users include this
// header and reach the object through the factory; they never link fennow.
#pragma once

#include "interface.h"

// The order of the operations is a binary contract: new ones go last.
class IFennow : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "IFennow";

    // Sets the archive lifetime in days (every call) and counts one start;
    // the first outstanding start runs the worker, which archives at once and
    // then every full hour. Returns 0, also when the worker fails to start
    // (that is logged and not counted, so the next Start tries again).
    virtual int Start(int archAliveTime) = 0;
    // Counts one start off; the last one stops the worker and waits for it
    // (a run in progress is finished first). A Stop without a Start does
    // nothing. Returns 0.
    virtual int Stop() = 0;
    // Registers a directory to archive (each text once). Takes effect at the
    // next run; waits while a run is in progress. Returns 0.
    virtual int AddDirectory(const char* directory) = 0;
    // Unregisters a directory; nothing when it is not registered. Returns 0.
    virtual int RemoveDirectory(const char* directory) = 0;

    ~IFennow() override {}
};
