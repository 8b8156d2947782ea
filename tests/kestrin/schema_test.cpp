// The schema a new database gets, as the sqlite3 program prints it, and the
// create script run again over a complete file.
#include <unistd.h>

#include "StoreTest.h"
#include "support/TempDir.h"
#include "test_paths.h"

namespace kestrin_test {
namespace {

TEST_F(StoreTest, NewDatabaseGetsSchemaVersion5)
{
    Store store = Open();
    EXPECT_EQ(test_support::ReadFile(KESTRIN_SCHEMA), Cli(DbPath(), ".schema") + "\n");
    EXPECT_EQ("Version|5", Cli(DbPath(), "SELECT Name, Value FROM DB_OPTIONS"));
    EXPECT_EQ("0", Cli(DbPath(), "SELECT count(*) FROM DB_OPTIONS WHERE rowcert IS NULL"));
    EXPECT_EQ(1, log.Count("Номер версии -1"));
    EXPECT_EQ(1, log.Count("Версия базы -1"));
    // Nothing converted: no exit line of a trace never entered.
    EXPECT_EQ(0, log.Count("<---- (time:"));
}

// The second store of the process finds version 5 and converts nothing; the
// version row is rewritten and stays certified.
TEST_F(StoreTest, SecondStoreFindsVersion5)
{
    Store first = Open();
    Exec("INSERT INTO ALL_OPERATIONS (ID, Status) VALUES ('kept', 'Delayed')");
    Store second = Open("BatchLoaderDbClient");
    EXPECT_EQ(1, log.Count("Номер версии 5"));
    EXPECT_EQ(0, log.Count("Конвертация версии"));
    EXPECT_EQ(0, log.Count("<---- (time:"));
    EXPECT_EQ("kept", Query("SELECT ID FROM ALL_OPERATIONS"));
    EXPECT_EQ("1", Query("SELECT check_cert('DB_OPTIONS', ROWID) FROM DB_OPTIONS"));
    EXPECT_EQ(test_support::ReadFile(KESTRIN_SCHEMA), Cli(DbPath(), ".schema") + "\n");
}

// A version row of 0 is an unknown version: the create script makes the rest.
TEST_F(StoreTest, VersionZeroIsCreatedAgain)
{
    Exec(
        "CREATE TABLE DB_OPTIONS (Name, Value, rowcert, PRIMARY KEY(Name) ON CONFLICT REPLACE);"
        "INSERT INTO DB_OPTIONS (Name, Value) VALUES ('Version', 0)");
    Store store = Open();
    EXPECT_EQ(1, log.Count("Номер версии неизвестен"));
    EXPECT_EQ("5", Query("SELECT Value FROM DB_OPTIONS WHERE Name='Version'"));
    EXPECT_EQ("1", Query("SELECT count(*) FROM sqlite_master WHERE name='DELETE_CHEQUE'"));
}

TEST_F(StoreTest, StoreWithoutProviderFailsInit)
{
    Store store = Create();
    ASSERT_TRUE(store.Get());
    // A database that cannot be opened: its directory is gone.
    ASSERT_EQ(0, rmdir((m_host->Profile() / "base").c_str()));
    EXPECT_EQ(-1, store->Init());
    EXPECT_EQ(1, log.Count("не удалось инициализировать объект доступа к базе данных QOR"));
}

}  // namespace
}  // namespace kestrin_test
