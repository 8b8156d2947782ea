#pragma once

// A log directory reached by the kit's walk and held by its descriptor.
// Every file the kit's appenders open, rename or remove there is named
// relative to that descriptor, never again from "/": a directory above it
// that another user exchanges after the walk changes nothing. What stands
// at a name the kit did not make is dealt with as the one table for such
// entries says, through the one door to such names (kit_entry.h): no file
// that may hold anyone's lines is removed, emptied or renamed over, and a
// file another process may be writing keeps its inode wherever it goes, so
// that process's lines follow.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include <map>

#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/kit_entry_removal.h"

// Whether the kit may change what it finds in a log directory it holds.
enum class LogRepairs
{
    Made,  // as the table says: set aside, removed, renamed, emptied
    // Held back: the directory lies in a terminal's tree whose lock this
    // process does not hold, where another process may be working. Nothing
    // found there is set aside, removed, renamed or emptied: a file is
    // taken only as it stands, or made anew.
    Held
};

// Where a log directory lies: what the kit may change there, and which
// repair its lines name.
struct LogPlace
{
    LogRepairs repairs = LogRepairs::Made;
    // The directory of the terminal whose tree holds it ("/var/lib/qor/1/
    // shop/1"), when this process holds that terminal's lock; else empty.
    std::string terminal = {};
    // Whether it is the kit user's own log directory in the profile's "log".
    bool userLog = false;
};

// Why no log file is made in the directory at path, which others may write
// (its owner and mode ownerAndMode): the refusal's words before the advice
// that closes it.
std::string OpenToOthersCause(const std::string& path, const std::string& ownerAndMode);

class CWalkedLogDirectory
{
public:
    CWalkedLogDirectory() = default;
    ~CWalkedLogDirectory();
    CWalkedLogDirectory(const CWalkedLogDirectory&) = delete;
    CWalkedLogDirectory& operator=(const CWalkedLogDirectory&) = delete;
    // The directory held, handed on (from the logging set-up to the
    // appender it judged it for); the one moved from holds none.
    CWalkedLogDirectory(CWalkedLogDirectory&& other) noexcept;
    CWalkedLogDirectory& operator=(CWalkedLogDirectory&& other) noexcept;

    // Walks to path (each missing directory made with madeMode, or 0700
    // inside a directory that only its owner may enter) and holds it when
    // no one but its owner (the effective user or root) may write it, so
    // that no other user can take a name of the kit's there first; a
    // sticky directory others may write is no exception. False, with
    // *problem saying why (for a directory others may write, also the
    // command that closes it: in a terminal's tree or the user's own log
    // directory, as place says, the one repair of that terminal or that
    // log directory; elsewhere "chmod go-w"), otherwise. Begins the start's
    // repairs (BeginRepairs), unless repairs are held back there.
    bool Open(const std::string& path, mode_t madeMode, std::string* problem, const LogPlace& place = {});
    bool IsOpen() const { return m_fd >= 0; }
    LogRepairs Repairs() const { return m_repairs; }
    // The owner and mode of the directory the last Open refused because
    // others may write it, and the advice that closes it, which that
    // refusal ends in; empty when it refused none for that.
    const std::string& OpenToOthers() const { return m_openToOthers; }
    const std::string& Closing() const { return m_closing; }
    // name's path, for the lines that name it.
    std::string PathOf(const std::string& name) const;
    // The line about the entry st describes at name, a name of kind
    // (EntryLine), with the repair of the terminal whose tree holds this
    // directory.
    std::string EntryLineOf(const std::string& name, EntryName kind, const struct stat& st) const;
    // "; чтобы исправить, выполните: …" for what stands at name now, a name
    // of kind the kit did not take (RepairAdvice, in a terminal's tree);
    // empty when there is no command for it.
    std::string AdviceAfter(const std::string& name, EntryName kind) const;

    // Begins a start's or a rollover's repairs (::BeginRepairs): the
    // removals and the look for what earlier removals set aside share the
    // process's one deadline, however many files are opened meanwhile.
    void BeginRepairs();

    // Opens name, a name of kind, for appending, write-only: a missing file
    // is made empty, the kit user's alone (0600); what stands there is used
    // when the table says so. The kit user's own file that group or others
    // may read or write (an earlier kit's) is set aside whole, its inode
    // and lines kept, at a name of its own (AsideName::Lines, never written
    // again), made the user's alone, and a fresh file takes name, so that a
    // descriptor another user opened before reads nothing the kit writes; a
    // WAR line names both. What the table would remove (a link at a lock
    // file's name) is left where it is and refused, with why.
    // truncate empties the file once it is taken. -1, with *problem saying
    // why, otherwise; errno then EEXIST when an entry at name was not taken
    // (or, another user's made and removed there over and over, kept
    // vanishing between the try to make the file and the look at it), or
    // EBUSY when repairs are held back here and the file could be taken
    // only by setting it aside or emptying it.
    // What removals set aside here is removed first, in the repairs' time.
    int OpenFile(const std::string& name, EntryName kind, bool truncate, std::string* problem) const;

    // Opens a file of the kit user's beside name for appending, *made its
    // name: the user's own beside file for name last written today (the
    // one this directory last took, or one among the names looked at, however
    // late), so that the starts and reopenings of one day share one;
    // otherwise a fresh one. A set-aside file is never taken. -1, with
    // *problem saying why, when none can be had.
    int OpenBeside(const std::string& name, std::string* made, std::string* problem) const;

    // Removes the kit user's own files beside name (a rolling log's oldest
    // backup, when another user's entry holds its name), among the names
    // looked at. False, with *problem saying why, when one stays.
    bool RemoveOwnBeside(const std::string& name, std::string* problem) const;

    // Whether anything is at name.
    bool Exists(const std::string& name) const;
    // Describes the entry at name itself (lstat's); false when none is there.
    bool Describe(const std::string& name, struct stat* info) const;

    // Judges the entry at name as one of kind, through the door
    // (LookAtKitEntry); false when none is there.
    bool Look(const std::string& name, EntryName kind, KitEntry* entry) const;

    // Removes the entry at name, a name of kind, when the door lets it
    // (RemoveKitEntry: the kit user's own, a directory only with all it
    // holds). True when nothing is there any more; otherwise false, with
    // *problem saying why (what is left of a directory once the repairs'
    // time is up is put back, and goes at a later removal). What stays aside
    // because its name was taken meanwhile is named with a WAR line. Where
    // repairs are held back, nothing is removed (false, errno EBUSY).
    bool Remove(const std::string& name, EntryName kind, std::string* problem) const;

    // Renames from to to, a name of kind, never over anything: when an
    // entry stands at to (the kit's own file of an earlier run, another
    // user's), from goes to a free name beside to instead, its inode kept.
    // *renamedTo is where it went. False, with *problem saying why, when no
    // rename could be made, or repairs are held back here.
    bool Rename(const std::string& from, const std::string& to, std::string* renamedTo, std::string* problem) const;

private:
    // Goes on removing what removals set aside here, in the repairs' time.
    void FinishRemovals() const;
    // Opens the file called beside, when it is the kit user's own, taken as
    // it stands and last written today: -1 otherwise.
    int OpenTodaysBeside(const std::string& beside) const;

    // Why nothing is changed here, for the lines that refuse it.
    std::string HeldBack() const;

    int m_fd = -1;
    std::string m_path;  // ending in '/'
    LogRepairs m_repairs = LogRepairs::Made;
    std::string m_terminal;  // LogPlace's
    std::string m_openToOthers;
    std::string m_closing;
    // Set aside here and not yet removed (by an earlier run, too).
    mutable bool m_asidesLeft = false;
    mutable std::string m_saidLeft;  // the last line about what stays aside
    // The file beside each name this directory last took: found again
    // without a look at the directory.
    mutable std::map<std::string, std::string> m_beside;
};
