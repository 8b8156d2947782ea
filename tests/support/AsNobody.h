// Another local user on the machine: a child process that drops from root
// to "nobody" and tries what such a user could try against the kit's files.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace test_support {

// Whether this process can drop to "nobody": it runs as root and the user
// exists. Tests that need another user skip otherwise.
bool CanBecomeNobody();

// The user id of "nobody"; root's (0) when there is no such user.
uid_t NobodyId();

// Runs action in a child process with the group and user ids of "nobody"
// (no supplementary groups) and returns its result (0-255) as the child's
// exit status; -1 when the child could not drop or did not exit normally.
int RunAsNobody(const std::function<int()>& action);

// The same as the local user name: a second user beside nobody.
int RunAsUser(const std::string& name, const std::function<int()>& action);

// Starts action as RunAsNobody does, without waiting: the child's process
// id, or -1. The caller ends the child when it runs on and reaps it
// (waitpid); a child that could not drop exits with 255.
pid_t StartAsNobody(const std::function<int()>& action);

// How a CFileLockHolder locks its file over the whole of it: with lockf, as
// the kit does, a lock of the process; or with F_OFD_SETLK, a lock of the
// open file description, which no process owns.
enum class FileLock
{
    Process,
    OpenFile
};

// A child process that opens file (already there) and holds its lock
// until this object ends: as nobody, as a process another user started
// could, or as this process's own user.
class CFileLockHolder
{
public:
    CFileLockHolder(const std::string& file, bool asNobody, FileLock kind = FileLock::Process);
    ~CFileLockHolder();
    CFileLockHolder(const CFileLockHolder&) = delete;
    CFileLockHolder& operator=(const CFileLockHolder&) = delete;

    // Whether the child holds the lock now.
    bool Holding() const { return m_holding; }
    pid_t Pid() const { return m_pid; }

private:
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_holding = false;
};

// A child process of nobody's that holds file open for writing, as another
// user keeps a file it made, or one it opened while an earlier kit left it
// open to all: with make set, it makes the file first, its own and 0600.
// Until this object ends it waits to empty the file through that very
// descriptor and write into it.
class CHeldForWriting
{
public:
    CHeldForWriting(const std::string& file, bool make);
    ~CHeldForWriting();
    CHeldForWriting(const CHeldForWriting&) = delete;
    CHeldForWriting& operator=(const CHeldForWriting&) = delete;

    // Whether the child holds the file now.
    bool Holding() const { return m_holding; }

    // Has the child empty the file it holds and write text at its start:
    // true once it did.
    bool Overwrite(const std::string& text);

private:
    int m_ask[2] = {-1, -1};
    int m_answer[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_holding = false;
};

// Gives root's directory to nobody's group, which may then write it (mode
// 0775), as a site's tree whose group holds another user: true when nobody
// can now make and rename entries in it (it can reach it).
bool OpenToNobodysGroup(const std::string& directory);

}  // namespace test_support
