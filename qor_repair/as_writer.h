// A reading of what a user wrote (a store's copy, a settings file, a key),
// done by a child process with no more rights than that user: root's part
// of a repair only names, makes, moves, copies bytes and hands over, so
// that nothing a user wrote turns root's rights against another.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qor_repair {

// Whose rights a reading runs with: a user id and its group.
struct Writer
{
    uid_t uid;
    gid_t gid;
};

// What a reading in a child said.
struct WriterReading
{
    bool ended = false;    // read returned and what it said came through whole
    bool overran = false;  // it used its processor time, or the time in all passed first
    int status = 0;        // as waitpid gave it
    std::string said;      // what read returned
};

// read run in a child process as writer (its uid and gid, no supplementary
// groups, no capabilities, no new privileges, traced by no one), holding
// none of this process's descriptors but those handed: ended once it has
// used cpuSeconds of processor time or wallSeconds have passed, and with
// the repair. SystemFailure when the child cannot be started or waited for.
WriterReading ReadAsWriter(const Writer& writer, const std::vector<int>& handed, int cpuSeconds, int64_t wallSeconds,
                           const std::function<std::string()>& read);

// The count text gives in decimal digits, below a billion, in *count: for
// what a reading says of what it read.
bool ReadCount(const std::string& text, size_t* count);

// The writer of a file as st describes it: its owner, with its group.
Writer WriterOf(const struct stat& st);

// The words read returns, run as ReadAsWriter runs it with no descriptor
// handed, within a settings file's bound: Refused as read threw it, or
// saying why it said nothing (its bound passed, it ended unasked).
std::vector<std::string> WordsAsWriter(const Writer& writer, const std::function<std::vector<std::string>()>& read);

}  // namespace qor_repair
