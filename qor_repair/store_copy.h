// The one way the repair lets SQLite read a store a user wrote, for the
// move's check and for the reading of what was set aside alike: the store's
// files copied as bytes into a directory of the repair's own making, and
// SQLite run on the copy in a child with the writer's rights alone,
// reaching only the copy's own files (sorbel::CConfinedVfs: a super-journal
// a journal names is never opened nor removed), within a bound of its
// processor time set by what the files hold.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "as_writer.h"
#include "entry_aside.h"

namespace qor_repair {

// A file of a store's to copy: its ending after the store's name ("",
// "-journal", "-wal"), its path, open, the size it had as it was opened,
// and what it holds as its copy costs room and time (HeldBytes): its copy
// never takes more than that.
struct CopySource
{
    std::string ending;
    std::string path;
    HeldFd fd;
    off_t size;
    uint64_t held;
};

// The file at name in the directory open on dirFd, which st describes (a
// regular file), opened to be copied (its time of access unchanged) as the
// store's file with ending: SystemFailure (path) where it cannot be.
CopySource OpenSource(int dirFd, const std::string& name, const struct stat& st, const std::string& ending,
                      const std::string& path);

// Refused where the file source describes holds more, or is longer, than
// as it was opened: a process that holds it open writes into it.
void RefuseGrown(const CopySource& source);

// What sources hold in all.
uint64_t HeldBy(const std::vector<CopySource>& sources);

// Refused when the file system the directory open on fd (at path) lies on
// holds less than needed bytes free.
void CheckRoom(int fd, const std::string& path, uint64_t needed);

// A directory of root's alone (name in its parent) and its descriptor (-1
// until it is made), locked while a run uses it; the directory in it the
// copy lies in, the writer's while SQLite reads it, reached through that
// descriptor alone (-1 until made).
struct WorkDirectory
{
    std::string name;
    HeldFd fd;
    HeldFd copyFd;
};

// A work directory made at a free name (prefix and letters) in the
// directory open on parentFd (at parent), 0700, and its copy directory the
// writer's: no one else reaches what SQLite opens beside the copy.
WorkDirectory MakeWork(int parentFd, const std::string& parent, const std::string& prefix, const Writer& writer);

// The work directory made in the directory open on parentFd (at parent),
// removed with what is left of the copy in it: only what this run made.
void RemoveWork(int parentFd, const std::string& parent, WorkDirectory* work);
void RemoveWorkIfMade(int parentFd, const std::string& parent, WorkDirectory* work);

// sources copied into work's copy directory, each at the store's name with
// its ending, the writer's: an empty journal or -wal holds nothing to play
// in and is left out. Refused, the copy stopped there, where a source grew
// as it was copied (a process that holds it open writes into its holes or
// past its end): the copy takes no more room than the check of it counted.
void CopyIn(const std::vector<CopySource>& sources, const WorkDirectory& work, const Writer& writer);

// Where SQLite stopped short of what it was asked: its extended result code
// (SQLITE_OK: it did not stop), the system's error behind it (0: none), and
// its message.
struct SqliteStop
{
    int code = SQLITE_OK;
    int systemError = 0;
    std::string message;
};

// Where SQLite stopped on db, as its last call there failed; what (a
// table's name, say) before its message where given.
SqliteStop StopOn(sqlite3* db, const std::string& what = "");

// kind and stop as the words a reading in a child says, and stop read back
// from them: false where they are not that.
std::vector<std::string> StopWords(const std::string& kind, const SqliteStop& stop);
bool ReadStop(const std::vector<std::string>& words, SqliteStop* stop);

// Whether stop is SQLite's word that the store is damaged: SQLITE_CORRUPT
// or SQLITE_NOTADB. Every other stop (SQLITE_IOERR, SQLITE_FULL,
// SQLITE_CANTOPEN, SQLITE_NOMEM, ...) is a failure of the machine around
// the store, or of what could not run on it: no verdict on the store.
bool SaysDamaged(const SqliteStop& stop);

// stop as a line says it: "disk I/O error, SQLite's code 4874, the
// system's No space left on device".
std::string StopSaid(const SqliteStop& stop);

// What the file system of the directory open on fd holds free for a user
// (not root's reserve), as a line says it: "8192 bytes and 0 inodes free
// for its user".
std::string RoomSaid(int fd);

// What SQLite said of the copy.
struct CopyReading
{
    int seconds = 0;                // its bound of processor time
    bool overran = false;           // the kernel ended it at that bound
    std::string cut;                // how it was cut short by something else (stopped, a signal, the clock): no verdict
    SqliteStop failed;              // where SQLite could not open the copy
    std::vector<std::string> said;  // what read returned, else
};

// read run on the copy in work (its files holding held bytes), opened
// read-write as it stands (never made: a missing store is not one), in a
// child with writer's rights, ended past its bound; the copy directory
// root's again afterwards, so that nothing the child left running changes
// what is judged.
CopyReading ReadCopy(const WorkDirectory& work, uint64_t held, const Writer& writer,
                     const std::function<std::vector<std::string>(sqlite3*)>& read);

// As ReadCopy, but what the child says reaches this process as it says it
// (StreamAsWriter): say, in the child, is given the copy (or nullptr and
// why SQLite cannot open it) and the descriptor to write on, and heard each
// piece as it comes. The reading has neither said nor failed: what it said,
// and whether whole, is heard's to judge.
CopyReading StreamCopy(const WorkDirectory& work, uint64_t held, const Writer& writer,
                       const std::function<bool(sqlite3*, const SqliteStop&, int)>& say,
                       const std::function<void(std::string_view)>& heard);

}  // namespace qor_repair
