// The kit killed with SIGKILL inside the store's own writes at start-up:
// while it deletes old rows, and while it converts a file of an older
// version. Started again, the file opens whole, the job is done once, and
// every operation that waited is uploaded exactly once.
#include <time.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "KitWorld.h"
#include "data_provider_interface.h"
#include "db_client_interface.h"
#include "support/DateTimeText.h"
#include "support/FrameworkHost.h"
#include "support/OldStores.h"
#include "support/SqliteCli.h"
#include "test_paths.h"

namespace e2e_test {
namespace {

using test_support::Cli;

// One operation in the file before the kit's first start.
struct Stored
{
    const char* id;  // "" for a request that never got one (version 1)
    const char* status;
    bool old;              // dated 2001, long past TimeLimit; else today
    const char* chequeId;  // a closed cheque, or ""
};

bool Waits(const std::string& status)
{
    return status == "Delayed" || status == "Authorized" || status == "NeedReverse";
}

// What DeleteOldRows leaves.
bool Kept(const Stored& row)
{
    return Waits(row.status) || !row.old;
}

// The status once the queue is empty.
std::string Finally(const std::string& status)
{
    return status == "NeedReverse" ? "Cancelled" : "Complete";
}

std::string DateTime(bool old)
{
    return old ? "20010101120000" : test_support::DateTimeText(time(nullptr));
}

// The host's accrual as the kit stores it, 150.00 roubles paid in cash, as
// an SQL blob with its terminating zero.
std::string RequestBlob(const Stored& row, const std::string& dateTime)
{
    const std::string id = *row.id != '\0' ? std::string(" id=\"") + row.id + "\"" : "";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><OperationRequest "
        "class_id=\"49896330-A117-4d0b-906F-479ADEB99295\" version=\"1\"><ObjectData amount=\"15000\" "
        "currency=\"643\"><Transaction" +
        id +
        " terminal=\"7\" location=\"shop1\" partnerid=\"1\" clientidtype=\"5\" "
        "clientid=\"4000001234567899\" datetime=\"" +
        dateTime +
        "\" /><Cheque /><PayMeans><item type=\"C\" "
        "amount=\"15000\" /></PayMeans></ObjectData></OperationRequest>";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex = "x'";
    for (const unsigned char c : xml + '\0') hex += {kDigits[c >> 4], kDigits[c & 15]};
    return hex + "'";
}

// The rows as a temporary table FIXTURE (ID, DateTime, Status, Request,
// ChequeID), for a version's fill script to copy from.
std::string FixtureSql(const std::vector<Stored>& rows)
{
    std::string sql =
        "CREATE TEMP TABLE FIXTURE (ID, DateTime, Status, Request, ChequeID); INSERT INTO FIXTURE VALUES ";
    const char* separator = "";
    for (const Stored& row : rows) {
        const std::string dateTime = DateTime(row.old);
        const std::string id = *row.id != '\0' ? std::string("'") + row.id + "'" : "NULL";
        sql += separator + ("(" + id + ", '" + dateTime + "', '" + row.status + "', " + RequestBlob(row, dateTime) +
                            ", '" + row.chequeId + "')");
        separator = ", ";
    }
    return sql + ";";
}

// A store version: its tables (none: the store's own Init makes them) and
// how its rows are filled from FIXTURE.
struct Version
{
    const char* tables;
    std::string fill;
};

const std::string kReversalRecords =
    "INSERT INTO REVERSES_INFO SELECT ID, DateTime, 'User', -1 FROM FIXTURE WHERE Status IN "
    "('NeedReverse','Cancelled');";

// Version 1 kept its requests without their terminating zero.
const Version kVersion1{test_support::kStoreVersion1,
                        "INSERT INTO BATCH_OPERATIONS SELECT substr(Request, 1, length(Request) - 1) FROM FIXTURE "
                        "WHERE Status='Delayed'; INSERT INTO REVERS_OPERATIONS SELECT substr(Request, 1, "
                        "length(Request) - 1) FROM FIXTURE WHERE Status='NeedReverse';"};
// The rows carry a lock id their process left behind.
const Version kVersion2{test_support::kStoreVersion2,
                        "INSERT INTO ALL_OPERATIONS (ID, DateTime, OperType, Status, Request, LockID) SELECT ID, "
                        "DateTime, 'AuthPoints(Accounting)', Status, Request, 7 FROM FIXTURE;" +
                            kReversalRecords};
const Version kVersion3{test_support::kStoreVersion3,
                        "INSERT INTO ALL_OPERATIONS (ID, DateTime, OperType, Status, Request, LockID, ChequeID) "
                        "SELECT ID, DateTime, 'AuthPoints(Accounting)', Status, Request, 7, ChequeID FROM FIXTURE;"
                        "INSERT INTO CHEQUES SELECT DISTINCT ChequeID, 0 FROM FIXTURE WHERE ChequeID!='';"};
// Cheques open with their first operation, then close.
const Version kVersion5{nullptr,
                        "INSERT INTO ALL_OPERATIONS (ID, DateTime, OperType, ErrorCode, ExtendedErrorCode, ForceFlag, "
                        "Status, Request, LockID, ChequeID) SELECT ID, DateTime, 'AuthPoints(Accounting)', 0, 0, 0, "
                        "Status, Request, 0, ChequeID FROM FIXTURE;" +
                            kReversalRecords + "UPDATE CHEQUES SET ChequeIsOpen=0;"};

class StoreKilled : public KitWorld
{
protected:
    // Writes the store's file before the kit's first start, through the SQL
    // module, whose make_cert certifies the rows as the kit's own would be.
    void WriteStore(const Version& version, const std::vector<Stored>& rows)
    {
        std::filesystem::create_directories(std::filesystem::path(StorePath()).parent_path());
        test_support::CFrameworkHost framework(
            FRAMEWORK_LIBRARY, STORE_WRITER_CONFIG,
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n<EnvVars Version=\"1.4\" "
            "StorePath=\"" +
                StorePath() + "\"/>");
        if (version.tables == nullptr) {
            const auto store = framework.Create<loyalty::IDBClient>("KestrinDbClient");
            ASSERT_TRUE(store.Get());
            ASSERT_EQ(0, store->Init());
            store->UnInit();
        }
        const auto provider = framework.Create<sqlite_objects::ISpecificDataProvider_V4>("QorDb");
        ASSERT_TRUE(provider.Get());
        const std::string script =
            std::string(version.tables != nullptr ? version.tables : "") + FixtureSql(rows) + version.fill;
        const int result = provider->Execute(script.c_str());
        ASSERT_EQ(0, result) << provider->GetErrorText(result);
    }

    // The kit's first start, killed at the first pass of point.
    void KilledAt(const std::string& point)
    {
        const HostRun run = Host({"rows"}, point + ":1");
        EXPECT_EQ(-1, run.status) << "not killed at " << point << "\n" << run.output;
        EXPECT_EQ("ok", Cli(StorePath(), "PRAGMA integrity_check;"));
    }

    // Started again and run until nothing waits: the file holds the rows
    // that were to be kept, each once, and the centre got each that waited
    // once (a reversal for those waiting for one, a batch item for the
    // others) and nothing else.
    void ExpectRestartedAndDrained(const std::vector<Stored>& rows)
    {
        const HostRun again = Host({"flush:whole", "wait-empty:30"});
        ASSERT_EQ(0, again.status) << again.output;
        EXPECT_EQ("queue: empty", again.Line("queue:"));
        EXPECT_EQ("ok", Cli(StorePath(), "PRAGMA integrity_check;"));
        EXPECT_EQ("5", Cli(StorePath(), "SELECT Value FROM DB_OPTIONS WHERE Name='Version';"));

        // A request stored without an identifier got one at the conversion:
        // such rows are matched as "*".
        std::map<std::string, const Stored*> named;
        std::multiset<std::string> expected, found, wanted, sent;
        for (const Stored& row : rows) {
            if (*row.id != '\0') named[row.id] = &row;
            if (Kept(row)) expected.insert((*row.id != '\0' ? row.id : "*") + (" " + Finally(row.status)));
        }
        std::istringstream lines(Cli(StorePath(), "SELECT ifnull(ID, ''), Status FROM ALL_OPERATIONS;"));
        for (std::string line; std::getline(lines, line);) {
            const std::string id = line.substr(0, line.find('|'));
            const std::string status = line.substr(line.find('|') + 1);
            EXPECT_FALSE(id.empty()) << line;
            const auto row = named.find(id);
            found.insert((row != named.end() ? id : "*") + " " + status);
            if (row == named.end() || Waits(row->second->status))
                wanted.insert(id + (status == "Cancelled" ? " reverse" : " batchLoad"));
        }
        EXPECT_EQ(expected, found);
        for (const SentTransaction& transaction : Sent()) sent.insert(transaction.id + " " + transaction.operation);
        EXPECT_EQ(wanted, sent);
    }

    // Operations with their certificates and their requests' digests, and
    // the reversal records and cheques, all or those of the operations where
    // condition holds.
    std::string Snapshot(const std::string& condition = "1") const
    {
        const std::string of = " IN (SELECT ID FROM ALL_OPERATIONS WHERE " + condition + ")";
        const std::string cheques = " IN (SELECT ChequeID FROM ALL_OPERATIONS WHERE " + condition + ")";
        const bool all = condition == "1";
        return Cli(
            StorePath(),
            "SELECT ID, DateTime, Status, hex(sha3(Request)), LockID, ChequeID, rowcert FROM ALL_OPERATIONS WHERE " +
                condition + " ORDER BY ROWID; SELECT * FROM REVERSES_INFO" + (all ? "" : " WHERE ReverseID" + of) +
                " ORDER BY 1; SELECT * FROM CHEQUES" + (all ? "" : " WHERE ChequesChequeID" + cheques) +
                " ORDER BY 1;");
    }
};

// DeleteOldRows, killed at each of its steps.

struct DeletionKill
{
    const char* name;
    const char* point;
    bool deleted;  // the deletion was committed before the kill
};

void PrintTo(const DeletionKill& kill, std::ostream* out)
{
    *out << kill.name;
}

// Old rows of every status, recent ones, and a closed cheque that keeps one
// operation and one that loses its only one.
const std::vector<Stored> kAging = {
    {"OldComplete", "Complete", true, ""},       {"OldError", "Error", true, ""},
    {"OldCancelled", "Cancelled", true, ""},     {"OldInChequeOne", "Complete", true, "c1"},
    {"OldInChequeTwo", "Complete", true, "c2"},  {"OldDelayed", "Delayed", true, ""},
    {"OldNeedReverse", "NeedReverse", true, ""}, {"NewComplete", "Complete", false, ""},
    {"NewAuthorized", "Authorized", false, ""},  {"NewDelayed", "Delayed", false, "c1"},
};

const DeletionKill kDeletionKills[] = {
    {"Counted", "store.delete-old.counted", false},
    {"Deleted", "store.delete-old.deleted", false},
    {"Committed", "store.delete-old.committed", true},
};

class DeleteOldRowsKilled : public StoreKilled, public ::testing::WithParamInterface<DeletionKill>
{};

TEST_P(DeleteOldRowsKilled, DeletesWholeOrNothingAndTheNextStartFinishes)
{
#ifndef QOR_KILL_POINTS
    GTEST_SKIP() << "built without kill points";
#endif
    ASSERT_NO_FATAL_FAILURE(WriteStore(kVersion5, kAging));
    std::string kept = "ID IN (''";
    for (const Stored& row : kAging)
        if (Kept(row)) kept += std::string(", '") + row.id + "'";
    kept += ")";
    const std::string whole = Snapshot();
    const std::string afterDeletion = Snapshot(kept);
    ASSERT_NE(whole, afterDeletion);

    KilledAt(GetParam().point);
    EXPECT_EQ(GetParam().deleted ? afterDeletion : whole, Snapshot());

    ExpectRestartedAndDrained(kAging);
}

INSTANTIATE_TEST_SUITE_P(EachKillPoint, DeleteOldRowsKilled, ::testing::ValuesIn(kDeletionKills),
                         [](const ::testing::TestParamInfo<DeletionKill>& info) {
                             return std::string(info.param.name);
                         });

// Each conversion, killed at each of its steps.

struct ConversionKill
{
    const char* name;
    const Version* version;
    const std::vector<Stored>* rows;
    const char* point;
    bool converted;  // the conversion was committed before the kill
};

void PrintTo(const ConversionKill& kill, std::ostream* out)
{
    *out << kill.name;
}

// Operations that wait, years old; version 1 also kept a request that never
// got its identifier, and version 3's form of the reversal trigger let no
// row wait for reversal.
const std::vector<Stored> kVersion1Rows = {
    {"KeptDelayed", "Delayed", true, ""}, {"", "Delayed", true, ""}, {"KeptReversal", "NeedReverse", true, ""}};
const std::vector<Stored> kVersion2Rows = {{"KeptDelayed", "Delayed", true, ""},
                                           {"KeptReversal", "NeedReverse", true, ""}};
const std::vector<Stored> kVersion3Rows = {{"KeptDelayed", "Delayed", true, ""},
                                           {"KeptInCheque", "Delayed", true, "c1"}};

const ConversionKill kConversionKills[] = {
    {"Version1Created", &kVersion1, &kVersion1Rows, "store.convert.created", false},
    {"Version1Copied", &kVersion1, &kVersion1Rows, "store.convert.copied", false},
    {"Version1Committing", &kVersion1, &kVersion1Rows, "store.convert.committing", false},
    {"Version1Committed", &kVersion1, &kVersion1Rows, "store.convert.committed", true},
    {"Version2Created", &kVersion2, &kVersion2Rows, "store.convert.created", false},
    {"Version2Committing", &kVersion2, &kVersion2Rows, "store.convert.committing", false},
    {"Version2Committed", &kVersion2, &kVersion2Rows, "store.convert.committed", true},
    {"Version3Created", &kVersion3, &kVersion3Rows, "store.convert.created", false},
    {"Version3Committing", &kVersion3, &kVersion3Rows, "store.convert.committing", false},
    {"Version3Committed", &kVersion3, &kVersion3Rows, "store.convert.committed", true},
};

class ConversionKilled : public StoreKilled, public ::testing::WithParamInterface<ConversionKill>
{};

TEST_P(ConversionKilled, CompletesOnceAtTheNextStartAndUploadsEveryRowOnce)
{
#ifndef QOR_KILL_POINTS
    GTEST_SKIP() << "built without kill points";
#endif
    const ConversionKill& kill = GetParam();
    ASSERT_NO_FATAL_FAILURE(WriteStore(*kill.version, *kill.rows));
    // The digest of the whole file's schema and content.
    const std::string before = Cli(StorePath(), ".sha3sum --schema");

    KilledAt(kill.point);
    if (kill.converted) {
        EXPECT_EQ("5", Cli(StorePath(), "SELECT Value FROM DB_OPTIONS WHERE Name='Version';"));
        EXPECT_EQ(std::to_string(kill.rows->size()),
                  Cli(StorePath(), "SELECT count(DISTINCT ID) FROM ALL_OPERATIONS;"));
        EXPECT_EQ(std::to_string(kill.rows->size()), Cli(StorePath(), "SELECT count(*) FROM ALL_OPERATIONS;"));
    } else {
        EXPECT_EQ(before, Cli(StorePath(), ".sha3sum --schema"));
    }

    ExpectRestartedAndDrained(*kill.rows);
}

INSTANTIATE_TEST_SUITE_P(EachKillPoint, ConversionKilled, ::testing::ValuesIn(kConversionKills),
                         [](const ::testing::TestParamInfo<ConversionKill>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e_test
