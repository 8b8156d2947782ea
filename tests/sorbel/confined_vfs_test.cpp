// The confined VFS notes where SQLite read the store's own file short, past
// its end: SQLite itself takes the bytes a file lacks as zeros and says
// nothing, so that a store cut short reads as rows of empty values and its
// check may find it whole. A store read whole notes nothing.
#include "confined_vfs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

const sqlite3_int64 kPage = 4096;

// How a store is made and then cut short: its journal's mode, and how many
// bytes are cut from its file's end.
struct Cut
{
    const char* name;
    const char* mode;
    off_t bytes;
};

void PrintTo(const Cut& cut, std::ostream* out)
{
    *out << cut.name;
}

// sql run on db; false, with SQLite's message added, where it fails.
bool Ran(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    const bool ran = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ran) ADD_FAILURE() << sql << ": " << (error == nullptr ? "" : error);
    sqlite3_free(error);
    return ran;
}

// A store at path, of pages of kPage bytes, in mode: a table of a hundred
// rows of a page's twentieth each; in WAL mode, a value of three pages
// checkpointed into the store last, then a row left in its -wal, which
// counts every page of the store.
void MakeStore(const std::string& path, const std::string& mode)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    // The -wal stays as a program that ended unasked leaves it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Ran(db, "PRAGMA page_size=" + std::to_string(kPage) + "; PRAGMA journal_mode=" + mode +
                "; CREATE TABLE operations (text TEXT);"
                " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                " INSERT INTO operations SELECT printf('%03d', i) || hex(zeroblob(100)) FROM n;");
    if (mode == "wal")
        Ran(db,
            "CREATE TABLE long (text TEXT); INSERT INTO long VALUES (hex(zeroblob(6000)));"
            " PRAGMA wal_checkpoint(TRUNCATE); PRAGMA wal_autocheckpoint=0;"
            " INSERT INTO operations VALUES ('late');");
    sqlite3_close(db);
}

// Every row of every table of the store at path, read through a confined
// VFS; where it noted a read short.
sqlite3_int64 ShortReadReading(const std::string& path)
{
    const sorbel::CConfinedVfs vfs(path);
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, vfs.Name()));
    EXPECT_EQ(&vfs, sorbel::CConfinedVfs::Of(db));
    for (const char* table : {"operations", "long"}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table).c_str(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW) {
            }
        sqlite3_finalize(stmt);
    }
    const sqlite3_int64 at = vfs.ShortReadAt();
    sqlite3_close(db);
    return at;
}

class ConfinedVfsCut : public ::testing::TestWithParam<Cut>
{};

TEST_P(ConfinedVfsCut, NotesWhereTheStoreWasReadPastItsEnd)
{
    const Cut cut = GetParam();
    test_support::CTempDir dir;
    const std::string path = dir / "qor.db3";
    MakeStore(path, cut.mode);
    struct stat st;
    if (std::string(cut.mode) == "wal") {
        ASSERT_EQ(0, stat((path + "-wal").c_str(), &st)) << "no -wal left";
    }
    ASSERT_EQ(0, stat(path.c_str(), &st));
    const off_t size = st.st_size;
    ASSERT_EQ(0, size % kPage);
    ASSERT_EQ(0, truncate(path.c_str(), size - cut.bytes));
    // The page the file now ends in, or the first it lacks.
    const sqlite3_int64 expected = cut.bytes == 0 ? -1 : (size - cut.bytes) / kPage * kPage;
    EXPECT_EQ(expected, ShortReadReading(path));
}

INSTANTIATE_TEST_SUITE_P(Cuts, ConfinedVfsCut,
                         ::testing::Values(Cut{"whole", "delete", 0}, Cut{"walWhole", "wal", 0},
                                           Cut{"withinItsLastPage", "delete", 1000},
                                           Cut{"aPageItsWalCounts", "wal", kPage}),
                         [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

TEST(ConfinedVfs, KnowsNoConnectionOfAnotherVfs)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
    EXPECT_EQ(nullptr, sorbel::CConfinedVfs::Of(db));
    sqlite3_close(db);
}

}  // namespace
