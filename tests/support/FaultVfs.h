// A VFS over SQLite's default one that fails, or ends the process at, the Nth
// read, write or sync: I/O errors, a full disk and crashes at a chosen point
// of a transaction; and that lets a test act as a file is about to open.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

namespace test_support {

// Registered as the process's default VFS while it lives, so every connection
// opened meanwhile goes through it, those of the SQL module loaded by the
// framework included. One at a time; close the connections opened through it
// before it goes.
class CFaultVfs
{
public:
    enum class Op
    {
        Read,
        Write,
        Sync
    };
    enum class Action
    {
        Fail,  // the call returns SQLITE_IOERR_READ, SQLITE_IOERR_WRITE or SQLITE_IOERR_FSYNC
        Full,  // the call returns SQLITE_FULL, as on a full disk
        Exit   // the process ends at once with _exit(kExitCode), nothing written
    };
    static constexpr int kExitCode = 77;

    CFaultVfs();
    ~CFaultVfs();
    CFaultVfs(const CFaultVfs&) = delete;
    CFaultVfs& operator=(const CFaultVfs&) = delete;

    // From now on the nth (1-based) call of op on any file meets action; the
    // counts start again from 0. Only that one call: later ones run normally.
    void Arm(Op op, int nth, Action action = Action::Fail);
    // No fault; the counts start again from 0.
    void Disarm();
    // Calls of op since the last Arm or Disarm.
    int Count(Op op) const;
    // Whether the armed fault has struck.
    bool Fired() const;
    // Runs hook with the name of each file the VFS is about to open, from
    // now on while it lives: what another process does at that moment.
    void OnOpen(std::function<void(const std::string& name)> hook);
};

}  // namespace test_support
