// A reading of what a user wrote (a store's copy, a settings file, a key),
// done by a child process with no more rights than that user, and with no
// user's where others could write it: root's part of a repair only names,
// makes, moves, copies bytes and hands over, so that nothing a user wrote
// turns root's rights, or another user's, against anyone.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qor_repair {

// Whose rights a reading runs with: a user id and its group.
struct Writer
{
    uid_t uid;
    gid_t gid;
    bool noUser = false;  // the ids of no user (NoUserId): what is read has no one writer
};

// What a reading in a child said. Only what read returned whole, or its end
// at its processor bound, says anything of what it read: a child stopped,
// ended by another signal, ended unasked, or still running once its time on
// the clock passed was cut short by someone or something else.
struct WriterReading
{
    bool ended = false;    // read returned and what it said came through whole
    bool overran = false;  // the kernel ended it once it had used its processor time
    std::string said;      // what read returned
    std::string cut;       // else how it was cut short, as a line goes on after
                           // "its reading": "was stopped by SIGSTOP"
};

// read run in a child process as writer (its uid and gid, no supplementary
// groups, no capabilities, nor any in its bounding set: root's uid is kept
// without them; no new privileges, not dumpable, so traced by no one; in a
// session of its own with no controlling terminal), holding none of this
// process's descriptors but those handed: ended once it has used cpuSeconds
// of processor time, as this process watches its exact processor clock
// (overran: the one bound that says what it read costs too much; the
// kernel's limit, which its user may lower, is only a backstop further
// out), or once wallSeconds have passed on the clock (a
// bound for safety: it was held back, by a busy machine or a slow disk, and
// is cut short, not overran), and with the repair. A child stopped (by
// anyone: it runs as writer, who may signal it) is seen as it stops and
// ended then, whatever the time left. SIGCHLD is held back from the calling
// thread meanwhile: the repair runs one.
// SystemFailure when the child cannot be started or waited for.
WriterReading ReadAsWriter(const Writer& writer, const std::vector<int>& handed, int cpuSeconds, int64_t wallSeconds,
                           const std::function<std::string()>& read);

// As ReadAsWriter, but what the child says reaches this process as it says
// it, never gathered here: say, in the child, writes on the descriptor it is
// given, and heard takes each piece as it comes. ended where say returned
// true (said stays empty: what was said, and whether whole, is heard's to
// judge). The time heard takes is not counted against wallSeconds.
WriterReading StreamAsWriter(const Writer& writer, const std::vector<int>& handed, int cpuSeconds, int64_t wallSeconds,
                             const std::function<bool(int)>& say, const std::function<void(std::string_view)>& heard);

// Whether a reading's child that ended with status (as wait4 gave it),
// having used usedMicroseconds of processor time, was ended at its bound of
// cpuSeconds where the watch did not end it itself (held back, it let the
// kernel's backstop do so): by the kernel's SIGXCPU or SIGKILL, having used
// all of it by wait4's exact count. Less says its limit was lowered under
// it (its user may, with prlimit) or it was signalled: no end at its bound.
bool EndedAtBound(int status, int64_t usedMicroseconds, int cpuSeconds);

// The count text gives in decimal digits, below a billion, in *count: for
// what a reading says of what it read.
bool ReadCount(const std::string& text, size_t* count);

// The writer of the files read together, as lstat found them: their one
// owner, with that owner's own group (UserWithId), never a file's, where
// group and others could write none of them; else no one can tell who
// wrote them, and they are read with the ids of no user (NoUserId): never
// root's, nor a user's, whom another's bytes could turn against them.
// Refused when no such ids are free.
Writer WriterOf(const std::vector<struct stat>& files);
Writer WriterOf(const struct stat& st);

// Whose rights writer stands for, as a line says them: "daemon's rights",
// "root's uid without capabilities", "no user's rights".
std::string RightsOf(const Writer& writer);

// The words read returns, run as ReadAsWriter runs it with no descriptor
// handed, within a settings file's bound: Refused as read threw it, or
// saying why it said nothing (its bound passed, it was stopped or ended).
std::vector<std::string> WordsAsWriter(const Writer& writer, const std::function<std::vector<std::string>()>& read);

// words, each as its length, a newline and its bytes: for what a reading
// in a child says, whatever bytes its words hold.
std::string Encoded(const std::vector<std::string>& words);

// What Encoded gave, added to words: false when text is not that.
bool Decoded(const std::string& text, std::vector<std::string>* words);

}  // namespace qor_repair
