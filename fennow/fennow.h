// CFennow: the log archive manager.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/linux/threading.h"
#include "date_time.h"
#include "fennow_interface.h"
#include "interface_impl.h"
#include "object_ex.h"

// Keeps log directories tidy: a worker thread packs every "*.*.log" file of
// the registered directories last modified before today into the zip archive
// of its day beside it, removes what it packed, and deletes archives older
// than the archive lifetime. It runs once at start and then whenever a full
// hour has passed. Log directories are shared: each is reached by
// OpenOwnDirectory, and only the kit user's own files in it are read, packed
// or removed. Each user's kit packs into archives of its own: "%02d%02d%02d"
// + ".zip" in a directory of its user's alone, + "." + the user's name +
// ".zip" in one that other users' kits pack in too (an older archive of the
// plain name is still added to when it is the user's own). Other users'
// files stay, with one INF line a run saying how many.
class CFennow : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IFennow>
{
public:
    static constexpr const char* TypeId = "38632B6D-5351-4322-AB88-002012E24D44";

    explicit CFennow(ulmarsh::ISysObject* node);

    // Stops the worker when the last reference goes before the last Stop: it
    // must not go on running on a freed object.
    void OnDestroy() override;

    // IFennow
    int Start(int archAliveTime) override;
    int Stop() override;
    int AddDirectory(const char* directory) override;
    int RemoveDirectory(const char* directory) override;

    // One archiving run over every registered directory, with now as the
    // current time (the worker passes the clock's). A directory that cannot
    // be searched is logged and the run goes on; returns 0, or the first
    // failure.
    int ProcessLogFiles(const ulmarsh::CDateTime& now);

private:
    // The one time a run judges every file's day and age by, in seconds
    // after the epoch: the time it was given, and the start of its day.
    struct RunTime
    {
        std::int64_t now;
        std::int64_t today;
    };

    static int Worker(void* context, const std::atomic<bool>& stop);

    // Whether directory is a text to register; ERR line when not.
    bool IsGiven(const char* directory) const;

    int ProcessDirectory(const std::string& directory, const RunTime& at);
    // Names of the "*.*.log" files of directory, held open on dirFd,
    // modified before the run's day began. Returns 0, or -1 when the
    // directory cannot be searched.
    int FindOldLogFiles(int dirFd, const std::string& directory, const RunTime& at, std::vector<std::string>& files);
    // Packs and removes the files named, in the directory open on dirFd
    // (directory names it in the log): only regular files of the kit's own
    // user with one link, each checked on its open descriptor. Adds the
    // number of other users' files passed over to othersPassed.
    void PackFiles(int dirFd, const std::string& directory, const std::vector<std::string>& files, const RunTime& at,
                   int& othersPassed);
    // Packs the regular file open on fd (source names it) into the archive
    // named archive in the directory open on dirFd. Returns 0 when the archive
    // holds it, else -1 (logged).
    int PackFile(int dirFd, const std::string& directory, int fd, const struct stat& info, const std::string& source,
                 const std::string& archive);
    // Deletes the kit user's own archives past their lifetime at the run's
    // time; adds the number of other users' ones passed over to othersPassed.
    int DeleteOldArchives(int dirFd, const std::string& directory, const RunTime& at, int& othersPassed);

    std::atomic<int> m_archAliveTime;
    system_api::CThread m_worker;
    // Held for a whole run.
    CMutex m_directoryMutex;
    CMutex m_startMutex;
    std::set<std::string> m_directories;
    int m_startCount;
};
