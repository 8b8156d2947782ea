// The operation store against bare SQLite: the offline commit of a cheque's
// operations, and how the store's costs grow with the rows it holds.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "CentreRig.h"
#include "RawDb.h"
#include "StoreRig.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"

using namespace bench;

namespace {

// The statements whose plans matter: every one the store prepares, but the
// host's condition (it has none of its own) and the schema scripts.
bool PlannedStatement(const std::string& name, const std::string& text)
{
    return name != "ReadByCondition" && text.find(';') == std::string::npos && text.compare(0, 6, "CREATE") != 0 &&
           text.compare(0, 5, "ALTER") != 0 && text.compare(0, 4, "DROP") != 0;
}

void PrintPlans(const std::string& dbPath)
{
    CRawDb db(dbPath);
    db.AddStoreFunctions();
    for (const auto& statement : StoreStatements()) {
        if (PlannedStatement(statement.first, statement.second))
            PrintNote(std::string("plan ") + statement.first + ": " + db.Plan(statement.second));
    }
    // The triggers' own lookups, run once per written or deleted row.
    PrintNote("plan trigger DELETE_CHEQUE: " + db.Plan("SELECT count(*) FROM ALL_OPERATIONS WHERE ChequeID=?1"));
    PrintNote("plan trigger INSERT_TO_CLOSED_CHEQUE: " +
              db.Plan("SELECT * FROM CHEQUES WHERE CHEQUES.ChequesChequeID=?1 AND CHEQUES.ChequeIsOpen=0"));
    PrintNote("plan trigger DELETE_ON_ALL_OPERATIONS: " + db.Plan("DELETE FROM REVERSES_INFO WHERE ReverseID=?1"));
}

// A stored row's request and response blobs, exactly as the store wrote
// them (an empty response where the row has none).
struct StoredRow
{
    std::string request;
    std::string response;
};

// The first or the last row of the database at dbPath.
StoredRow ReadStoredRow(const std::string& dbPath, bool last)
{
    CRawDb db(dbPath);
    const std::string order = last ? " ORDER BY ROWID DESC LIMIT 1" : " ORDER BY ROWID LIMIT 1";
    StoredRow row{db.Text("SELECT Request FROM ALL_OPERATIONS" + order),
                  db.Text("SELECT Response FROM ALL_OPERATIONS" + order)};
    if (row.request.empty()) Fail("no stored request");
    return row;
}

// What committing offline operations cannot avoid: the same final rows and
// blobs inserted in one durable transaction with the store's own statement,
// schema (indexes, cheque triggers, certificates) and reversal record, as
// the store's commit writes them. checkCheque: each operation's cheque first
// looked up with the store's statement, as the core does when it keeps an
// operation offline.
double RawOfflineCommit(CRawDb& db, const StoredRow& row, int count, int run, bool checkCheque)
{
    sqlite3_stmt* check = db.Prepare(StoreSql("IsChequeClosed"));
    sqlite3_stmt* insert = db.Prepare(StoreSql("InsertFinalOperation"));
    sqlite3_stmt* reverse = db.Prepare(StoreSql("DeleteReverse"));
    const std::string cheque = "RAW-" + std::to_string(run);
    const double ms = Milliseconds([&] {
        if (checkCheque) {
            for (int i = 0; i < count; ++i) {
                sqlite3_bind_text(check, 11, cheque.c_str(), -1, SQLITE_STATIC);
                db.Run(check);
            }
        }
        db.Exec("BEGIN IMMEDIATE");
        for (int i = 0; i < count; ++i) {
            const std::string id = cheque + "-" + std::to_string(i);
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, "20260105093000", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, "AuthPoints(Accounting)", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, 1);
            sqlite3_bind_int(insert, 5, 0);
            sqlite3_bind_int(insert, 6, 3);
            sqlite3_bind_text(insert, 7, "Delayed", -1, SQLITE_STATIC);
            BindXml(insert, 8, row.request);
            BindXml(insert, 9, row.response);
            sqlite3_bind_int(insert, 10, 0);
            sqlite3_bind_text(insert, 11, cheque.c_str(), -1, SQLITE_STATIC);
            db.Run(insert);
            sqlite3_bind_text(reverse, 1, id.c_str(), -1, SQLITE_STATIC);
            db.Run(reverse);
        }
        db.Exec("COMMIT");
    });
    sqlite3_finalize(check);
    sqlite3_finalize(insert);
    sqlite3_finalize(reverse);
    return ms;
}

// The cut-off of a time limit of days before now, as the store writes it.
std::string CutOff(int days)
{
    const time_t when = time(nullptr) - static_cast<time_t>(days) * 86400;
    struct tm local = {};
    localtime_r(&when, &local);
    char text[16];
    strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

// DeleteOldRows over the grown store: a store's Init with RowLimit 10000
// over a copy of the file, against the store's own DeleteOld statement on
// another copy (the same schema, indexes and triggers) in one durable
// transaction.
void DeleteOldRows(const CStoreRig& grown, const CRunSize& size, long rows)
{
    const long rowLimit = size.Pick(10000, 50);
    const int timeLimitDays = 36500;
    CFigure kit, floor;
    for (int run = 0; run < std::min(size.runs, 3); ++run) {
        CStoreRig rig(rowLimit, timeLimitDays);
        std::filesystem::copy_file(grown.DbPath(), rig.DbPath());
        kit.Add(Milliseconds([&] { rig.Open(); }));
        const std::string floorPath = rig.Profile() / "base/floor.db3";
        std::filesystem::copy_file(grown.DbPath(), floorPath);
        CRawDb db(floorPath);
        db.AddStoreFunctions();
        sqlite3_stmt* deleteOld = db.Prepare(StoreSql("DeleteOld"));
        const std::string cutOff = CutOff(timeLimitDays);
        floor.Add(Milliseconds([&] {
            db.Exec("BEGIN IMMEDIATE");
            sqlite3_bind_int64(deleteOld, 100, rowLimit);
            sqlite3_bind_text(deleteOld, 2, cutOff.c_str(), -1, SQLITE_STATIC);
            db.Run(deleteOld);
            db.Exec("COMMIT");
        }));
        sqlite3_finalize(deleteOld);
    }
    PrintRow("DeleteOldRows (store Init) over " + std::to_string(rows) + " rows", "ms", kit,
             "the store's DeleteOld SQL on its schema, one transaction, WAL FULL", floor);
}

// Grows the store to rows rows: copies of its first row, two a cheque,
// all complete and their cheques closed, as a long-running till's store.
void Fill(const CStoreRig& rig, long from, long rows)
{
    rig.Exec("BEGIN IMMEDIATE; WITH RECURSIVE n(x) AS (SELECT " + std::to_string(from) +
             " UNION ALL SELECT x+1 FROM n "
             "WHERE x<" +
             std::to_string(rows - 1) +
             ") INSERT INTO ALL_OPERATIONS (ID, DateTime, OperType, ErrorCode, "
             "ExtendedErrorCode, ForceFlag, Status, Request, LockID, ChequeID) SELECT printf('F-%d', x), DateTime, "
             "OperType, 0, 0, ForceFlag, 'Complete', Request, 0, printf('FC-%d', x/2) FROM ALL_OPERATIONS, n WHERE "
             "ALL_OPERATIONS.ROWID=1; UPDATE CHEQUES SET ChequeIsOpen=0 WHERE ChequeIsOpen=1; COMMIT;");
}

// Milliseconds per operation stored and completed as the online road does:
// inserted locked, then rewritten and released.
double PerOperation(const CStoreRig& rig, const Store& store, int count, long size)
{
    std::vector<Operation> operations;
    for (int i = 0; i < count; ++i) {
        const std::string id = "G-" + std::to_string(size) + "-" + std::to_string(i);
        operations.push_back(rig.MakeOperation(id, "NeedReverse", "GC-" + id));
    }
    return Milliseconds([&] {
               for (auto& operation : operations) {
                   if (store->AddOperation(operation.Get(), 1) != 0) Fail("AddOperation failed");
                   operation->SetStatus("Complete");
                   if (store->UpdateOperation(operation.Get(), 0) != 0) Fail("UpdateOperation failed");
               }
           }) /
           count;
}

// Milliseconds per packet the uploader selects (and lets go again).
double PerSelection(const Store& store, int count, int packet)
{
    return Milliseconds([&] {
               for (int i = 0; i < count; ++i) {
                   loyalty::DbOperationList operations;
                   if (store->SelectForBatch(operations, 1, packet, false) != packet) Fail("SelectForBatch short");
               }
           }) /
           count;
}

void Growth(const CRunSize& size)
{
    const std::vector<long> sizes =
        size.quick ? std::vector<long>{100, 200} : std::vector<long>{10000, 100000, 1000000};
    const int operations = size.Pick(100, 5);
    const int selections = size.Pick(20, 2);
    const int packet = 50;
    CStoreRig rig(1000000000L, 36500);
    Store store = rig.Open();
    // The packets the uploader would take: delayed operations of closed cheques.
    loyalty::DbOperationList delayed;
    for (int i = 0; i < packet; ++i) delayed.push_back(rig.MakeOperation("D-" + std::to_string(i), "Delayed", "DC"));
    if (store->AddOperations(delayed, 0) != 0 || store->CloseCheque("DC") != 0) Fail("cannot store delayed operations");
    delayed.clear();
    long stored = packet;
    std::vector<CFigure> perOperation(sizes.size()), perSelection(sizes.size());
    for (size_t s = 0; s < sizes.size(); ++s) {
        Fill(rig, stored, sizes[s]);
        stored = sizes[s];
        for (int run = 0; run < size.runs; ++run) {
            perOperation[s].Add(PerOperation(rig, store, operations, sizes[s] * 100 + run));
            perSelection[s].Add(PerSelection(store, selections, packet));
        }
    }
    for (size_t s = 0; s < sizes.size(); ++s) {
        const std::string rows = std::to_string(sizes[s]);
        const std::string first = std::to_string(sizes[0]);
        PrintRow("growth: store + complete 1 operation @" + rows + " rows", "ms", perOperation[s],
                 "the same @" + first + " rows", perOperation[0]);
        PrintRow("growth: uploader selection of " + std::to_string(packet) + " @" + rows + " rows", "ms",
                 perSelection[s], "the same @" + first + " rows", perSelection[0]);
    }
    PrintPlans(rig.DbPath());
    store->UnInit();
    store = Store();
    rig.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    DeleteOldRows(rig, size, stored);
}
// The core's road of a host's offline cheque: count accruals kept by
// AuthPoints in offline mode, then CommitOfflineOperations. The host reuses
// one request and one response, as a cash register does (the core keeps
// copies, and resets the request's identifier after each call): a fresh
// request object waits 1 ms before it makes its first identifier, which
// would be the host's choice to pay, not the kit's work.
double HostOfflineCommit(const Core& core, int count, int run)
{
    const std::string cheque = "HC-" + std::to_string(run);
    const ulmarsh::SI<loyalty::IAuthRequest> request = MakeAccrual(core);
    ulmarsh::SI<loyalty::IAuthResponse> response;
    response.Attach(core->CreateAuthResponse());
    return Milliseconds([&] {
        for (int i = 0; i < count; ++i)
            if (core->AuthPoints(request, response, 1, cheque.c_str()) != 1) Fail("offline AuthPoints failed");
        if (core->CommitOfflineOperations() != 0) Fail("CommitOfflineOperations failed");
    });
}

// The host's road, with the site's default logging and with nothing logged;
// under callgrind each counted per operation against the floor.
void HostRoads(const CStoreRig& rig, const CRunSize& size, int count, std::vector<CFigure>& host)
{
    const int warmUp = 100;
    // Nothing logged first: once the day log is configured, it stays for
    // the process.
    for (const bool logged : {false, true}) {
        const CSiteLogging logging(logged);
        Core core = rig.OpenCore();
        if (size.instructions) {
            HostOfflineCommit(core, warmUp, -1 - static_cast<int>(logged));
            CountInstructions("offline commit, host road, " + CSiteLogging::Name(logged), "kit", count,
                              [&] { HostOfflineCommit(core, count, 1000 + static_cast<int>(logged)); });
        } else {
            host.emplace_back();
            for (int run = 0; run < size.runs; ++run)
                host.back().Add(HostOfflineCommit(core, count, run + 100 * static_cast<int>(logged)));
        }
        core->UnInit();
    }
}

void OfflineCommit(const CRunSize& size)
{
    const int count = size.instructions ? 200 : size.Pick(1000, 20);
    CStoreRig rig(10000, 90, KeyAttributes());
    Store store = rig.Open();
    CFigure kit, floor;
    for (int run = 0; run < size.runs; ++run) {
        // Kept operations as the core hands them to the store's commit.
        const std::string cheque = "CHQ-" + std::to_string(run);
        loyalty::DbOperationList operations;
        for (int i = 0; i < count; ++i) {
            operations.push_back(rig.MakeOperation(cheque + "-" + std::to_string(i), "Delayed", cheque));
            operations.back()->SetErrorCode(1);
        }
        kit.Add(Milliseconds([&] {
            if (store->CommitOperations(operations, loyalty::DbOperationList()) != 0) Fail("CommitOperations failed");
        }));
    }
    std::vector<CFigure> host;
    HostRoads(rig, size, count, host);
    // Each floor writes the rows of its own road: the store level's first
    // row, the host road's last.
    const StoredRow storeRow = ReadStoredRow(rig.DbPath(), false);
    const StoredRow hostRow = ReadStoredRow(rig.CoreDbPath(), true);
    CRawDb raw(rig.Profile() / "base/floor.db3");
    raw.CreateStoreSchema();
    if (size.instructions) {
        RawOfflineCommit(raw, hostRow, 100, -1, true);
        for (const bool logged : {false, true})
            CountInstructions("offline commit, host road, " + CSiteLogging::Name(logged), "floor", count,
                              [&] { RawOfflineCommit(raw, hostRow, count, 1000 + static_cast<int>(logged), true); });
        return;
    }
    CFigure hostFloor;
    for (int run = 0; run < size.runs; ++run) {
        floor.Add(RawOfflineCommit(raw, storeRow, count, run, false));
        hostFloor.Add(RawOfflineCommit(raw, hostRow, count, 100 + run, true));
    }
    PrintNote("stored request and response texts: " + std::to_string(storeRow.request.size()) + " and " +
              std::to_string(storeRow.response.size()) + " bytes at the store level, " +
              std::to_string(hostRow.request.size()) + " and " + std::to_string(hostRow.response.size()) +
              " on the host road");
    const std::string floorName =
        "the store's final-row INSERT + reversal DELETE, its schema and certificates, one transaction, WAL FULL";
    PrintRow("offline commit of " + std::to_string(count) + " operations, store level", "ms", kit, floorName, floor);
    for (const bool logged : {false, true})
        PrintRow("offline commit of " + std::to_string(count) + " operations, host road, " + CSiteLogging::Name(logged),
                 "ms", host[logged ? 1 : 0],
                 "the same with the host's rows and each operation's cheque check (AuthPoints offline x" +
                     std::to_string(count) + " on one reused request + CommitOfflineOperations)",
                 hostFloor);
}

}  // namespace

int main(int argc, char** argv)
{
    const CRunSize size = CRunSize::FromArgs(argc, argv);
    if (size.Wants("offline")) OfflineCommit(size);
    // The growth figures are not counted in instructions.
    if (size.Wants("growth") && !size.instructions) Growth(size);
    return 0;
}
