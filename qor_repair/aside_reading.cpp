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
#include "confined_vfs.h"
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
const char kFieldWord = 'f';   // a column's name, or a text's or a blob's bytes, in the line
const char kNumberWord = 'i';  // an integer or a real, as SQLite gives its text, in the row's line
const char kNullWord = 'n';    // a NULL, in the row's line
const char kSizeWord = 's';    // the size of what the word before held whole, where it was cut
const char kErrorWord = 'e';   // where SQLite stopped: kDamaged or kMachine, then what it said
const char kCutWord = 'c';     // the store's file cut short: its size, its page size, the page it ends in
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

// The value of column i of the row stmt stands on, said by its kind: a
// NULL; a number, as SQLite writes it; a text's or a blob's own bytes.
bool SaidValue(WordWriter* out, sqlite3_stmt* stmt, int i)
{
    const int type = sqlite3_column_type(stmt, i);
    if (type == SQLITE_NULL) return Said(out, kNullWord);
    const void* bytes =
        type == SQLITE_BLOB ? sqlite3_column_blob(stmt, i) : static_cast<const void*>(sqlite3_column_text(stmt, i));
    const int size = sqlite3_column_bytes(stmt, i);
    return Said(out, type == SQLITE_INTEGER || type == SQLITE_FLOAT ? kNumberWord : kFieldWord,
                static_cast<const char*>(bytes), bytes == nullptr ? 0 : static_cast<size_t>(size));
}

// The lines of the table name in db said, a row as SQLite steps to it: its
// header (its columns' names), then its rows; an error where SQLite stops.
bool SaidTable(WordWriter* out, sqlite3* db, const std::string& name)
{
    sqlite3_stmt* stmt = nullptr;
    // The name another user chose, quoted as data where SQLite's words
    // name it.
    const std::string table = "table " + Quoted(name);
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + Quoted(name)).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return SaidStop(out, db, table);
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
    if (said && rc != SQLITE_DONE) said = SaidStop(out, db, table);
    sqlite3_finalize(stmt);
    return said;
}

// Where the store's own file in db is cut short, said as a kCutWord (its
// size, its page size and the page it ends in, between spaces), once SQLite
// has read it: where it ends within a page (its size no whole number of its
// pages: SQLite writes only whole pages), or where SQLite read a page past
// its end (CConfinedVfs). SQLite takes what is missing as zeros and says
// nothing: the rows there read as empty values. Nothing said where it is
// whole.
bool SaidCut(WordWriter* out, sqlite3* db)
{
    const sorbel::CConfinedVfs* vfs = sorbel::CConfinedVfs::Of(db);
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (vfs == nullptr || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return Said(out, kErrorWord, std::string(1, kMachine) + "the size of its copy's file is not known");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_int64 pageSize = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        pageSize = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (pageSize <= 0) return SaidStop(out, db, "its page size");
    // The first page cut: the one the file ends within, or the first one
    // SQLite read short.
    sqlite3_int64 page = size % pageSize != 0 ? size / pageSize + 1 : 0;
    const sqlite3_int64 shortAt = vfs->ShortReadAt();
    if (shortAt >= 0 && (page == 0 || shortAt / pageSize + 1 < page)) page = shortAt / pageSize + 1;
    if (page == 0) return true;
    return Said(out, kCutWord, std::to_string(size) + " " + std::to_string(pageSize) + " " + std::to_string(page));
}

// Every table's lines in db said on fd as they are read, in the order the
// schema lists them, then where its file is cut short; or why SQLite cannot
// open it (failed). Run in the child, with the writer's rights: SQLite
// plays in the copy's journal or -wal as it first reads it. What the schema
// another user wrote may name is kept to SQLite's own harmless functions.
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
    // Where SQLite takes the file for no database, it has no pages to cut.
    const bool database = rc == SQLITE_DONE || (rc & 0xff) != SQLITE_NOTADB;
    bool said = rc == SQLITE_DONE || SaidStop(&out, db);
    sqlite3_finalize(stmt);
    for (const std::string& name : names) said = said && SaidTable(&out, db, name);
    return said && (!database || SaidCut(&out, db)) && Said(&out, kEndWord) && out.Flush();
}

// Whether text is a number as SQLite writes one: "-12", "2.5", "1.0e+300",
// "Inf".
bool IsNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 32 && text.find_first_not_of("0123456789+-.eEInf") == std::string::npos;
}

// The decimal numbers in text, between single spaces, in *numbers: false
// where it holds anything else.
bool ReadNumbers(const std::string& text, std::vector<std::string>* numbers)
{
    numbers->clear();
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string number = text.substr(at, end - at);
        if (number.empty() || number.size() > 20 || number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        numbers->push_back(number);
        at = end + 1;
    }
    return true;
}

// What the reading says, printed as it comes: a line a table's header,
// "table "NAME": "COLUMN"|"COLUMN"", then a line a row, "row: " and its
// values between "|", each by its kind: NULL, a number as SQLite writes it,
// a text's or a blob's bytes quoted as names are (Quoted, PrintableName).
// Every line of its starts with its own word, and no value reaches a line's
// start or leaves its quotes: what another user wrote in a store never
// reads as a line of the repair's ("qor-repair: ..."). Where SQLite
// stopped, where its file is cut short, and why SQLite could not open its
// copy, kept to say once the reading has ended.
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
    std::string cut;      // where its file is cut short, as a line says it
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
    std::vector<std::string> counts;
    if (kind == kTableWord || kind == kRowWord) {
        EndLine();
        ++(kind == kTableWord ? tables : rows);
        std::cout << (kind == kTableWord ? "table " + PrintableName(Quoted(text)) : std::string("row: "));
        m_line = kind;
        m_fields = 0;
    } else if ((kind == kFieldWord && m_line != 0) ||
               (((kind == kNumberWord && IsNumber(text)) || (kind == kNullWord && text.empty())) &&
                m_line == kRowWord)) {
        std::cout << (m_fields++ > 0         ? "|"
                      : m_line == kTableWord ? ": "
                                             : "")
                  << (kind == kNullWord     ? std::string("NULL")
                      : kind == kNumberWord ? text
                                            : PrintableName(Quoted(text)));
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
    } else if (kind == kCutWord && ReadNumbers(text, &counts) && counts.size() == 3) {
        EndLine();
        cut = "it ends at " + counts[0] + " bytes, short of the end of its page " + counts[2] + " of " + counts[1] +
              " bytes";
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
    // The file's own size says it is cut short, whatever SQLite said.
    const std::string cut =
        printer.cut.empty() ? "" : ", its file cut short (" + printer.cut + ": SQLite reads what is missing as zeros)";
    if (!errors.empty() && printer.tables == 0)
        throw printer.damaged ? Refused("not a store SQLite can read (" + errors + ")" + cut + ": nothing read")
                              : Refused("SQLite could not read its copy (" + errors + machine, again);
    const std::string counted = Counted(printer.tables, "table") + ", " + Counted(printer.rows, "row");
    if (!errors.empty() || !cut.empty()) {
        const bool machineStop = !errors.empty() && !printer.damaged;
        const std::string verdict = !machineStop  ? ": it is not a store SQLite reads whole"
                                    : cut.empty() ? ", no verdict on the store: put that right, then run:"
                                                  : ": it is not a store SQLite reads whole, and SQLite's stop is "
                                                    "the machine's: put that right, then run:";
        SayError("qor-repair: " + RepairWord(path) + ": read in part: " + counted + cut +
                     (errors.empty() ? "" : ", then SQLite stopped (" + errors + ")") + verdict,
                 machineStop ? again : "");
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
