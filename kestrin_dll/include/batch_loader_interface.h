// IBatchLoader: the background uploader of the delayed operations, as the
// core drives it.
#pragma once

#include "connection_settings.h"
#include "interface.h"

namespace loyalty {

// The order of the operations is a binary contract: new ones go last.
// GetErrorText gives the text of the last outside ProcessDelayedOperations,
// whatever the code.
class IBatchLoader : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IBatchLoader_V3";

    // Take and release the uploader's lock; 0.
    virtual int Lock() = 0;
    virtual int Unlock() = 0;
    // One pass now, on the caller's thread, after a background pass in
    // progress: the reversals waiting, then the delayed operations of closed
    // cheques in packets, within settings->UploadTimeLimit seconds. The pass
    // ends after the current packet once *stopFlag is non-zero. 0 when all
    // was sent; 1 when the time limit ended it with work left, it waited
    // longer than the limit, or part was sent before a failure; a negative
    // code otherwise. settings is copied at once.
    virtual int ProcessDelayedOperations(const ConnectionSettings* settings, const char* stopFlag) = 0;
    // Starts the background passes with a copy of settings (their time
    // limit becomes the period). 0 or a negative code.
    virtual int Start(const ConnectionSettings* settings) = 0;
    // Stops them and waits for the thread; 0 also when none runs, else a
    // negative code.
    virtual int Stop() = 0;
    // Seconds between two background passes, unchecked; a running thread
    // uses it from its next turn.
    virtual void SetPeriod(int seconds) = 0;
    virtual int GetPeriod() = 0;
    // Creates and initialises the uploader's own client and store; 0 or a
    // negative code (its text through GetLastErrorText).
    virtual int Init() = 0;
    virtual int UnInit() = 0;
    ~IBatchLoader() override {}
};

}  // namespace loyalty
