// The operation store against bare SQLite: the offline commit of a cheque's
// operations, and how the store's costs grow with the rows it holds.
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "RawDb.h"
#include "StoreRig.h"

using namespace bench;

namespace {

// The statements whose plans matter: every one the store prepares, but the
// host's condition (it has none of its own) and the schema scripts.
const std::vector<std::pair<const char*, const char*>>& StoreStatements() {
    static const std::vector<std::pair<const char*, const char*>> statements = {
#define DB_STATEMENT(name, text) {#name, text},
#include "db_statements.def"
#undef DB_STATEMENT
    };
    return statements;
}

bool PlannedStatement(const std::string& name, const std::string& text) {
    return name != "ReadByCondition" && text.find(';') == std::string::npos &&
           text.compare(0, 6, "CREATE") != 0 && text.compare(0, 5, "ALTER") != 0 && text.compare(0, 4, "DROP") != 0;
}

void PrintPlans(const std::string& dbPath) {
    CRawDb db(dbPath);
    db.AddStoreFunctionStandIns();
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

const char* const kPlainTable =
    "CREATE TABLE IF NOT EXISTS ops (ID, DateTime, OperType, ErrorCode, ExtendedErrorCode, ForceFlag, Status, "
    "Request, Response, LockID, rowcert, ChequeID);";

// The request blob exactly as the store wrote it for its first row.
std::string StoredRequest(const std::string& dbPath) {
    CRawDb db(dbPath);
    std::string blob = db.Text("SELECT Request FROM ALL_OPERATIONS ORDER BY ROWID LIMIT 1");
    if (blob.empty()) Fail("no stored request");
    return blob;
}

// What committing offline operations cannot avoid: the same rows and
// blobs inserted in one durable transaction, then their status rewritten
// in a second one, as the commit's two writes do.
double RawOfflineCommit(CRawDb& db, const std::string& blob, int count, int run) {
    sqlite3_stmt* insert = db.Prepare(
        "INSERT INTO ops (ID, DateTime, OperType, ForceFlag, Status, Request, LockID, ChequeID) "
        "VALUES (?1, '20260105093000', 'AuthPoints(Accounting)', 3, 'NeedReverse', ?2, 1, ?3)");
    sqlite3_stmt* update = db.Prepare("UPDATE ops SET Status='Delayed', ErrorCode=1, LockID=0 WHERE ROWID=?1");
    const std::string cheque = "RAW-" + std::to_string(run);
    std::vector<sqlite3_int64> rowids;
    const double ms = Milliseconds([&] {
        db.Exec("BEGIN IMMEDIATE");
        for (int i = 0; i < count; ++i) {
            const std::string id = cheque + "-" + std::to_string(i);
            sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, blob.data(), static_cast<int>(blob.size()) + 1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, cheque.c_str(), -1, SQLITE_STATIC);
            db.Run(insert);
            rowids.push_back(sqlite3_last_insert_rowid(db.Db()));
        }
        db.Exec("COMMIT");
        db.Exec("BEGIN IMMEDIATE");
        for (sqlite3_int64 rowid : rowids) {
            sqlite3_bind_int64(update, 1, rowid);
            db.Run(update);
        }
        db.Exec("COMMIT");
    });
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    return ms;
}

void OfflineCommit(const CRunSize& size) {
    const int count = size.Pick(1000, 20);
    CStoreRig rig;
    Store store = rig.Open();
    CFigure kit;
    CFigure floor;
    for (int run = 0; run < size.runs; ++run) {
        const std::string cheque = "CHQ-" + std::to_string(run);
        loyalty::DbOperationList operations;
        for (int i = 0; i < count; ++i)
            operations.push_back(rig.MakeOperation(cheque + "-" + std::to_string(i), "NeedReverse", cheque));
        kit.Add(Milliseconds([&] {
            if (store->AddOperations(operations, 1) != 0) Fail("AddOperations failed");
            for (auto& operation : operations) {
                operation->SetStatus("Delayed");
                operation->SetErrorCode(1);
            }
            if (store->UpdateOperations(operations, 0) != 0) Fail("UpdateOperations failed");
        }));
    }
    const std::string blob = StoredRequest(rig.DbPath());
    CRawDb raw(rig.Profile() / "base/floor.db3");
    raw.Exec(kPlainTable);
    for (int run = 0; run < size.runs; ++run) floor.Add(RawOfflineCommit(raw, blob, count, run));
    PrintNote("stored request blob: " + std::to_string(blob.size() + 1) + " bytes");
    PrintRow("offline commit of " + std::to_string(count) + " operations", "ms", kit,
             "raw SQLite insert + status update, same blobs, WAL FULL", floor);
}

}  // namespace

int main(int argc, char** argv) {
    const CRunSize size = CRunSize::FromArgs(argc, argv);
    OfflineCommit(size);
    return 0;
}
