#include "aside_reading.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <vector>

#include "common/printable_name.h"
#include "entry_aside.h"
#include "repair_lines.h"
#include "repair_user.h"
#include "store_copy.h"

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

// What the reading says a line holds: its kind first.
const char kTableLine[] = "table";
const char kRowLine[] = "row";
const char kErrorLine[] = "error";

// The directory at the absolute path dir, walked from "/" name by name, no
// link followed: the aside's directory, opened only, nothing in the tree
// changed. Refused where a name on the way is no directory.
int OpenWalked(const std::string& dir)
{
    HeldFd fd(open("/", kDirectoryFlags));
    if (fd.Get() < 0) ThrowErrno("/");
    std::string walked;
    for (size_t at = 1; at <= dir.size();) {
        size_t end = dir.find('/', at);
        if (end == std::string::npos) end = dir.size();
        const std::string name = dir.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") throw Refused(dir + ": a path with \"..\" is not walked: give the aside's own path");
        walked += "/" + name;
        HeldFd next(openat(fd.Get(), name.c_str(), kDirectoryFlags));
        if (next.Get() < 0 && (errno == ELOOP || errno == ENOTDIR))
            throw Refused(walked + ": not a directory (a link is not followed)");
        if (next.Get() < 0) ThrowErrno(walked);
        fd = std::move(next);
    }
    return fd.Release();
}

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
        throw Refused(path + " (" + Described(st) +
                      "): the copy is made there: it must be root's, and sticky where others may write it");
    return fd.Release();
}

// The value of column i of the row stmt stands on, as sqlite3's list mode
// gives it: nothing for NULL, a blob's own bytes, the text of the rest.
std::string ValueOf(sqlite3_stmt* stmt, int i)
{
    if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return "";
    const void* bytes = sqlite3_column_type(stmt, i) == SQLITE_BLOB
                            ? sqlite3_column_blob(stmt, i)
                            : static_cast<const void*>(sqlite3_column_text(stmt, i));
    const int size = sqlite3_column_bytes(stmt, i);
    return bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

// The lines of the table name in db, each Encoded: its header (its
// columns' names), then its rows; an error line where SQLite stops.
void AddTable(sqlite3* db, const std::string& name, std::vector<std::string>* lines)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + Quoted(name)).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        lines->push_back(Encoded(StopWords(kErrorLine, StopOn(db, name))));
        return;
    }
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> header{kTableLine, name};
    for (int i = 0; i < columns; ++i) header.push_back(sqlite3_column_name(stmt, i));
    lines->push_back(Encoded(header));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row{kRowLine};
        for (int i = 0; i < columns; ++i) row.push_back(ValueOf(stmt, i));
        lines->push_back(Encoded(row));
    }
    if (rc != SQLITE_DONE) lines->push_back(Encoded(StopWords(kErrorLine, StopOn(db, name))));
    sqlite3_finalize(stmt);
}

// Every table's lines in db, in the order the schema lists them. Run in the
// child, with the writer's rights: SQLite plays in the copy's journal or
// -wal as it first reads it. What the schema another user wrote may name is
// kept to SQLite's own harmless functions.
std::vector<std::string> TablesOf(sqlite3* db)
{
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
    std::vector<std::string> lines;
    if (rc != SQLITE_DONE) lines.push_back(Encoded(StopWords(kErrorLine, StopOn(db))));
    sqlite3_finalize(stmt);
    for (const std::string& name : names) AddTable(db, name, &lines);
    return lines;
}

// fields, each as the kit prints names, between "|".
std::string LineOf(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to)
{
    std::string line;
    for (auto field = from; field != to; ++field) line += (field == from ? "" : "|") + PrintableName(*field);
    return line;
}

// count and noun, as many as count says: "1 table", "3 rows".
std::string Counted(size_t count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// What the reading said, printed: false, saying why, where SQLite did not
// read it all. Only SQLite's word that the store is damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB) is said to be one; any other stop is the machine's (no
// room, no memory, an I/O error), said as such.
bool Printed(const std::string& path, const CopyReading& reading)
{
    if (reading.overran)
        throw Refused("SQLite's reading of its copy ran past " + std::to_string(reading.seconds) +
                      " seconds of processor time, its bound for a store of this size");
    if (!reading.cut.empty()) throw Refused("SQLite's reading of its copy " + reading.cut + ", before it read it all");
    if (reading.failed.code != SQLITE_OK)
        throw Refused("SQLite cannot open its copy (" + StopSaid(reading.failed) + "), no verdict on the store");
    size_t tables = 0;
    size_t rows = 0;
    std::vector<std::string> errors;
    bool damaged = true;
    for (const std::string& encoded : reading.said) {
        std::vector<std::string> line;
        if (!Decoded(encoded, &line) || line.empty()) throw Refused("its reading said what no reading says");
        if (line[0] == kErrorLine) {
            SqliteStop stop;
            if (!ReadStop(line, &stop)) throw Refused("its reading said what no reading says");
            errors.push_back(SaysDamaged(stop) ? stop.message : StopSaid(stop));
            damaged = damaged && SaysDamaged(stop);
            continue;
        }
        if (line[0] == kTableLine) {
            ++tables;
            std::cout << "table " << LineOf(line.begin() + 1, line.begin() + 2) << ": "
                      << LineOf(line.begin() + 2, line.end()) << '\n';
        } else {
            ++rows;
            std::cout << LineOf(line.begin() + 1, line.end()) << '\n';
        }
    }
    std::cout.flush();
    const std::string machine = "), no verdict on the store: read it again once that is put right";
    if (!errors.empty() && tables == 0)
        throw Refused(damaged ? "not a store SQLite can read (" + Joined(errors, "; ") + "): nothing read"
                              : "SQLite could not read its copy (" + Joined(errors, "; ") + machine);
    if (!errors.empty()) {
        SayError("qor-repair: " + path + ": read in part: " + Counted(tables, "table") + ", " + Counted(rows, "row") +
                 ", then SQLite stopped (" + Joined(errors, "; ") +
                 (damaged ? "): it is not a store SQLite reads whole" : machine));
        return false;
    }
    Say(path + ": read whole: " + Counted(tables, "table") + ", " + Counted(rows, "row"));
    return true;
}

// The store at path read, as ReadAside says: false where it was read in
// part; Refused, or SystemFailure, where it was not read.
bool Read(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") throw Refused("give the path of the store's own file");
    const HeldFd dirFd(OpenWalked(path.substr(0, slash)));
    struct stat st;
    if (!LstatAt(dirFd.Get(), name, &st)) throw Refused("no such file: nothing read");
    if (!S_ISREG(st.st_mode)) throw Refused(Described(st) + ": not a regular file, so no store: nothing read");
    std::vector<CopySource> sources;
    sources.push_back(OpenSource(dirFd.Get(), name, st, "", path));
    // SQLite takes an empty file for an empty database, and drops a -wal
    // beside it: there is nothing to read.
    if (sources[0].size == 0) throw Refused("an empty file, which holds no database: nothing read");
    const RepairUser owner = UserWithId(st.st_uid);
    std::vector<std::string> read{path};
    std::vector<struct stat> readFiles{st};
    for (const char* ending : kCompanions) {
        struct stat companion;
        const std::string file = path + ending;
        if (!LstatAt(dirFd.Get(), name + ending, &companion)) continue;
        if (S_ISREG(companion.st_mode) && companion.st_uid == st.st_uid) {
            sources.push_back(OpenSource(dirFd.Get(), name + ending, companion, ending, file));
            read.push_back(file);
            readFiles.push_back(companion);
        } else {
            Say(file + " (" + Described(companion) + "): not read: " +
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
    try {
        work = MakeWork(tmpFd.Get(), tmp, kReadPrefix, writer);
        CopyIn(sources, work, writer);
        reading = ReadCopy(work, held, writer, TablesOf);
    } catch (...) {
        RemoveWorkIfMade(tmpFd.Get(), tmp, &work);
        throw;
    }
    RemoveWork(tmpFd.Get(), tmp, &work);
    Say(Joined(read, ", ") + ": read from a copy in " + tmp + " with " + RightsOf(writer) + " (uid " +
        std::to_string(writer.uid) + ", gid " + std::to_string(writer.gid) + ")");
    return Printed(path, reading);
}

}  // namespace

int ReadAside(const std::string& path)
{
    try {
        return Read(path) ? 0 : 1;
    } catch (const Refused& refusal) {
        SayError("qor-repair: cannot read " + path + ": " + refusal.what());
    } catch (const SystemFailure& failure) {
        SayError("qor-repair: cannot read " + path + ": " + failure.what());
    }
    return 1;
}

}  // namespace qor_repair
