#include "aside_reading.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <string_view>
#include <vector>

#include "common/printable_name.h"
#include "common/qor_paths/qor_paths.h"
#include "common/repair_command.h"
#include "entry_aside.h"
#include "profile_walk.h"
#include "repair_lines.h"
#include "repair_user.h"
#include "store_copy.h"
#include "word_stream.h"

namespace qor_repair {

namespace {

// The copy is made in the system's temporary directory, not beside the
// aside: reading must change nothing in the tree it reads from, and the
// aside may lie anywhere. That directory is sticky, so the directory root
// makes there (0700) is root's alone to rename or remove, and the copy in it
// is reached only through the descriptor the reading holds. A reading killed
// leaves it there, root's alone, for the system's own sweep of that
// directory: a run removes only what it made.
const char kTemporary[] = "tmp";
const char kReadPrefix[] = ".qor-read-";
// The files beside a store SQLite plays into it, at the store's name with
// these endings.
const char* const kCompanions[] = {"-journal", "-wal"};

// The most bytes of a value, or of a name, a line shows: past it, those
// first (a character not cut in two) and then its size, "…(5000000 bytes)".
// What root holds of a reading is bounded by it, whatever a store another
// user wrote makes SQLite return (a generated column of zeroblob(1e9)).
const size_t kShownBytes = 4096;

// What the reading says, as it reads, in words (WordWriter), each word's
// first byte its kind.
const char kTableWord = 't';   // a table's line starts: its name
const char kRowWord = 'r';     // a row's line starts
const char kFieldWord = 'f';   // a column's name or a value, in the line
const char kSizeWord = 's';    // the size of what the word before held whole, where it was cut
const char kErrorWord = 'e';   // where SQLite stopped: kDamaged or kMachine, then what it said
const char kFailedWord = 'x';  // why SQLite cannot open its copy
const char kEndWord = 'd';     // all was said
// Whether SQLite's stop says the store is damaged (SaysDamaged), or is the
// machine's (no room, no memory, an I/O error): no verdict on the store.
const char kDamaged = 'D';
const char kMachine = 'M';
// Errors a line says, the rest counted.
const size_t kErrorsSaid = 10;

// The system's temporary directory, walked from "/": root's, and sticky
// where others may write it.
int OpenTemporary()
{
    const HeldFd top(open("/", kDirectoryFlags));
    if (top.Get() < 0) ThrowErrno("/");
    const std::string path = std::string("/") + kTemporary;
    HeldFd fd(openat(top.Get(), kTemporary, kDirectoryFlags));
    struct stat st;
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0) ThrowErrno(path);
    if (st.st_uid != 0 || ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0))
        throw Refused(RepairWord(path) + " (" + Described(st) +
                      "): the copy is made there: it must be root's, and sticky where others may write it");
    return fd.Release();
}

// The word of kind with bytes, said on out: cut to kShownBytes, its size
// after it. false once nothing reaches root.
bool Said(WordWriter* out, char kind, const char* bytes, size_t size)
{
    size_t shown = std::min(size, kShownBytes);
    for (int back = 0;
         back < 3 && shown < size && shown > 0 && (static_cast<unsigned char>(bytes[shown]) & 0xC0) == 0x80; ++back)
        --shown;
    return out->Add(kind + std::string(bytes, shown)) && (shown == size || out->Add(kSizeWord + std::to_string(size)));
}

bool Said(WordWriter* out, char kind, const std::string& text = "")
{
    return Said(out, kind, text.data(), text.size());
}

// Where SQLite stopped on db (what: the table it read), said on out as a
// kErrorWord: whether that says the store is damaged, then SQLite's words.
bool SaidStop(WordWriter* out, sqlite3* db, const std::string& what = "")
{
    const SqliteStop stop = StopOn(db, what);
    return Said(out, kErrorWord, SaysDamaged(stop) ? kDamaged + stop.message : kMachine + StopSaid(stop));
}

// The value of column i of the row stmt stands on, said as sqlite3's list
// mode gives it: nothing for NULL, a blob's own bytes, the text of the rest.
bool SaidValue(WordWriter* out, sqlite3_stmt* stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return Said(out, kFieldWord);
    const void* bytes = sqlite3_column_type(stmt, i) == SQLITE_BLOB
                            ? sqlite3_column_blob(stmt, i)
                            : static_cast<const void*>(sqlite3_column_text(stmt, i));
    const int size = sqlite3_column_bytes(stmt, i);
    return Said(out, kFieldWord, static_cast<const char*>(bytes), bytes == nullptr ? 0 : static_cast<size_t>(size));
}

// The lines of the table name in db said, a row as SQLite steps to it: its
// header (its columns' names), then its rows; an error where SQLite stops.
bool SaidTable(WordWriter* out, sqlite3* db, const std::string& name)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + Quoted(name)).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return SaidStop(out, db, name);
    const int columns = sqlite3_column_count(stmt);
    bool said = Said(out, kTableWord, name);
    for (int i = 0; i < columns && said; ++i) {
        const char* column = sqlite3_column_name(stmt, i);
        said = Said(out, kFieldWord, column == nullptr ? "" : column);
    }
    int rc = SQLITE_DONE;
    while (said && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        said = Said(out, kRowWord);
        for (int i = 0; i < columns && said; ++i) said = SaidValue(out, stmt, i);
    }
    if (said && rc != SQLITE_DONE) said = SaidStop(out, db, name);
    sqlite3_finalize(stmt);
    return said;
}

// Every table's lines in db said on fd as they are read, in the order the
// schema lists them; or why SQLite cannot open it (failed). Run in the
// child, with the writer's rights: SQLite plays in the copy's journal or
// -wal as it first reads it. What the schema another user wrote may name is
// kept to SQLite's own harmless functions.
bool SaidTables(sqlite3* db, const SqliteStop& failed, int fd)
{
    WordWriter out(fd);
    if (db == nullptr) return Said(&out, kFailedWord, StopSaid(failed)) && Said(&out, kEndWord) && out.Flush();
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &stmt,
                                nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        names.emplace_back(name == nullptr ? "" : name, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        rc = SQLITE_OK;
    }
    bool said = rc == SQLITE_DONE || SaidStop(&out, db);
    sqlite3_finalize(stmt);
    for (const std::string& name : names) said = said && SaidTable(&out, db, name);
    return said && Said(&out, kEndWord) && out.Flush();
}

// What the reading says, printed as it comes (PrintableName), between "|":
// a line a table's header, "table NAME: COLUMN|COLUMN", then a line a row;
// where SQLite stopped, and why it could not open its copy, kept to say
// once the reading has ended.
class Printer
{
public:
    void Heard(const std::string& word);
    // The line printed ended, where the reading was cut short in it.
    void EndLine();
    // Whether it said what a reading says, whole.
    bool Whole() const { return m_ended && !m_wrong; }

    size_t tables = 0;
    size_t rows = 0;
    std::vector<std::string> errors;
    size_t moreErrors = 0;
    bool damaged = true;  // every error heard says the store is damaged
    std::string failed;

private:
    char m_line = 0;  // the kind of the line being printed: kTableWord, kRowWord, or none
    size_t m_fields = 0;
    char m_last = 0;  // the kind of the word heard last
    bool m_ended = false;
    bool m_wrong = false;
};

void Printer::EndLine()
{
    if (m_line != 0) std::cout << '\n';
    m_line = 0;
}

void Printer::Heard(const std::string& word)
{
    const char kind = word.empty() || m_ended ? 0 : word[0];
    const std::string text = word.empty() ? "" : word.substr(1);
    size_t size = 0;
    if (kind == kTableWord || kind == kRowWord) {
        EndLine();
        ++(kind == kTableWord ? tables : rows);
        if (kind == kTableWord) std::cout << "table " << PrintableName(text);
        m_line = kind;
        m_fields = 0;
    } else if (kind == kFieldWord && m_line != 0) {
        std::cout << (m_fields++ > 0 ? "|" : m_line == kTableWord ? ": " : "") << PrintableName(text);
    } else if (kind == kSizeWord && ReadCount(text, &size) && (m_last == kTableWord || m_last == kFieldWord)) {
        std::cout << "…(" << text << " bytes)";
    } else if (kind == kSizeWord && ReadCount(text, &size) && m_last == kErrorWord) {
        if (moreErrors == 0) errors.back() += "…(" + text + " bytes)";
    } else if (kind == kErrorWord && !text.empty() && (text[0] == kDamaged || text[0] == kMachine)) {
        EndLine();
        damaged = damaged && text[0] == kDamaged;
        if (errors.size() < kErrorsSaid)
            errors.push_back(text.substr(1));
        else
            ++moreErrors;
    } else if (kind == kFailedWord) {
        failed = text;
    } else if (kind == kEndWord) {
        EndLine();
        m_ended = true;
    } else {
        m_wrong = true;
    }
    m_last = kind;
}

// count and noun, as many as count says: "1 table", "3 rows".
std::string Counted(size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// How the reading printed ended: false, saying why, where SQLite did not
// read it all. Only SQLite's word that the store is damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB) is said to be one; any other stop is the machine's (no
// room, no memory, an I/O error), said as such, with the reading's command
// to run once that is put right.
bool Printed(const std::string& path, const CopyReading& reading, const Printer& printer, bool whole)
{
    const std::string machine = "), no verdict on the store: put that right, then run:";
    const std::string again = RepairWord(QOR_REPAIR_PROGRAM) + " --read " + RepairWord(path);
    if (reading.overran)
        throw Refused("SQLite's reading of its copy ran past " + std::to_string(reading.seconds) +
                      " seconds of processor time, its bound for a store of this size");
    if (!reading.cut.empty())
        throw Refused("SQLite's reading of its copy " + reading.cut +
                          ", before it read it all, no verdict on the store: let its reading run to its end, then run:",
                      again);
    if (!whole || !printer.Whole()) throw Refused("its reading said what no reading says");
    if (!printer.failed.empty()) throw Refused("SQLite cannot open its copy (" + printer.failed + machine, again);
    std::string errors = Joined(printer.errors, "; ");
    if (printer.moreErrors > 0) errors += "; " + std::to_string(printer.moreErrors) + " more";
    if (!errors.empty() && printer.tables == 0)
        throw printer.damaged ? Refused("not a store SQLite can read (" + errors + "): nothing read")
                              : Refused("SQLite could not read its copy (" + errors + machine, again);
    const std::string counted = Counted(printer.tables, "table") + ", " + Counted(printer.rows, "row");
    if (!errors.empty()) {
        SayError("qor-repair: " + RepairWord(path) + ": read in part: " + counted + ", then SQLite stopped (" + errors +
                     (printer.damaged ? "): it is not a store SQLite reads whole" : machine),
                 printer.damaged ? "" : again);
        return false;
    }
    Say(RepairWord(path) + ": read whole: " + counted);
    return true;
}

// The store at path read, as ReadAside says: false where it was read in
// part; Refused, or SystemFailure, where it was not read.
bool Read(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") throw Refused("give the path of the store's own file");
    const HeldFd dirFd(OpenFollowingRootsLinks(path.substr(0, slash)));
    struct stat st;
    if (!LstatAt(dirFd.Get(), name, &st)) throw Refused("no such file: nothing read");
    if (!S_ISREG(st.st_mode)) throw Refused(Described(st) + ": not a regular file, so no store: nothing read");
    std::vector<CopySource> sources;
    sources.push_back(OpenSource(dirFd.Get(), name, st, "", path));
    std::vector<struct stat> readFiles{st};
    // SQLite takes an empty file for an empty database, and drops a -wal
    // beside it: there is nothing to read.
    if (sources[0].size == 0) throw Refused("an empty file, which holds no database: nothing read");
    const RepairUser owner = UserWithId(st.st_uid);
    std::vector<std::string> read{RepairWord(path)};
    for (const char* ending : kCompanions) {
        struct stat companion;
        const std::string file = path + ending;
        if (!LstatAt(dirFd.Get(), name + ending, &companion)) continue;
        if (S_ISREG(companion.st_mode) && companion.st_uid == st.st_uid) {
            sources.push_back(OpenSource(dirFd.Get(), name + ending, companion, ending, file));
            read.push_back(RepairWord(file));
            readFiles.push_back(companion);
        } else {
            Say(RepairWord(file) + " (" + Described(companion) + "): not read: " +
                (S_ISREG(companion.st_mode)
                     ? "the store is " + owner.name + "'s, and an aside pairs files of one owner only"
                     : std::string("not a regular file")));
        }
    }
    const uint64_t held = HeldBy(sources);
    const HeldFd tmpFd(OpenTemporary());
    const std::string tmp = std::string("/") + kTemporary;
    CheckRoom(tmpFd.Get(), tmp, 2 * held);
    // Its writer's rights: the owner of every file read, with that user's
    // own group, never the files' group (root's after a handover that
    // changed their owner alone); root's uid only where root wrote them all;
    // no user's where others could write them.
    const Writer writer = WriterOf(readFiles);
    WorkDirectory work;
    CopyReading reading;
    // Printed as it comes, each word no longer than a line shows.
    Printer printer;
    WordReader words(1 + kShownBytes, [&printer](const std::string& word) { printer.Heard(word); });
    bool whole = true;
    try {
        work = MakeWork(tmpFd.Get(), tmp, kReadPrefix, writer);
        CopyIn(sources, work, writer);
        Say(Joined(read, ", ") + ": read from a copy in " + tmp + " with " + RightsOf(writer) + " (uid " +
            std::to_string(writer.uid) + ", gid " + std::to_string(writer.gid) + ")");
        reading = StreamCopy(work, held, writer, SaidTables,
                             [&](std::string_view piece) { whole = words.Add(piece) && whole; });
    } catch (...) {
        RemoveWorkIfMade(tmpFd.Get(), tmp, &work);
        throw;
    }
    printer.EndLine();
    std::cout.flush();
    RemoveWork(tmpFd.Get(), tmp, &work);
    return Printed(path, reading, printer, whole && words.Whole());
}

}  // namespace

int ReadAside(const std::string& path)
{
    try {
        return Read(path) ? 0 : 1;
    } catch (const Refused& refusal) {
        SayError("qor-repair: cannot read " + RepairWord(path) + ": " + refusal.what(), refusal.Command());
    } catch (const SystemFailure& failure) {
        SayError("qor-repair: cannot read " + RepairWord(path) + ": " + failure.what());
    }
    return 1;
}

}  // namespace qor_repair
