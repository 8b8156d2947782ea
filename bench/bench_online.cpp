// The online roads against the loopback test centre: accruals through the
// core's AuthPoints against bare proxy calls with the same durable commits,
// and the batch uploader's pass against bare batch calls of the same packets.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "CentreRig.h"
#include "RawDb.h"
#include "StoreRig.h"
#include "TestCerts.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"
#include "batch_loader_interface.h"
#include "object_collection_interface.h"
#include "qor_centreH.h"
#include "transaction_interface.h"

using namespace bench;

namespace {

// The latencies of one run's calls, in milliseconds, the part of each the
// calling thread spent off the processor (waiting for the disk, the
// centre, another thread or a timer), and the run's length.
struct CallRun
{
    std::vector<double> latencies;
    std::vector<double> offProcessor;
    double totalMs = 0;

    // Times one call.
    template <class Call>
    void Time(Call&& call)
    {
        const double cpuBefore = ThreadCpuMilliseconds();
        const double wall = Milliseconds(call);
        latencies.push_back(wall);
        offProcessor.push_back(std::max(0.0, wall - (ThreadCpuMilliseconds() - cpuBefore)));
    }
};

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t count = values.size();
    return count % 2 != 0 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

// The four figures of a series of runs: median and p99 latency, the median
// time off the processor, calls per second.
struct CallFigures
{
    CFigure median, p99, offProcessor, perSecond;
    void Add(CallRun run)
    {
        std::sort(run.latencies.begin(), run.latencies.end());
        const size_t count = run.latencies.size();
        median.Add(MedianOf(run.latencies));
        p99.Add(run.latencies[std::min(count - 1, count * 99 / 100)]);
        offProcessor.Add(MedianOf(run.offProcessor));
        perSecond.Add(count * 1000.0 / run.totalMs);
    }
};

// calls accruals through the core: with a fresh request each, as a cash
// register makes one per cheque (a new request waits 1 ms before its first
// identifier), or with one request reused (the core resets its identifier
// after each call).
CallRun CoreCalls(const Core& core, int calls, bool reused)
{
    CallRun run;
    const ulmarsh::SI<loyalty::IAuthRequest> kept = reused ? MakeAccrual(core) : ulmarsh::SI<loyalty::IAuthRequest>();
    run.totalMs = Milliseconds([&] {
        for (int i = 0; i < calls; ++i) {
            const auto request = reused ? kept : MakeAccrual(core);
            ulmarsh::SI<loyalty::IAuthResponse> response;
            response.Attach(core->CreateAuthResponse());
            int result = 0;
            run.Time([&] { result = core->AuthPoints(request, response, 0, ""); });
            if (result != 0) Fail("AuthPoints: " + std::to_string(result));
        }
    });
    return run;
}

// Requests the centre received, copied into the client's types through
// their XML, so that a bare proxy sends exactly what the kit sent.
class CRecordedRequests
{
public:
    CRecordedRequests() { soap_set_mode(m_soap, SOAP_C_UTFSTRING); }
    ~CRecordedRequests()
    {
        soap_destroy(m_soap);
        soap_end(m_soap);
        soap_free(m_soap);
    }
    CRecordedRequests(const CRecordedRequests&) = delete;
    CRecordedRequests& operator=(const CRecordedRequests&) = delete;

    // The requests of the calls of operation, as the client's Request type.
    template <class Request, class Recorded>
    std::vector<Request*> Copy(const std::vector<qor_test::CentreCall>& calls, const std::string& operation,
                               int (*write)(struct soap*, const Recorded*), Request* (*make)(struct soap*, int),
                               int (*read)(struct soap*, Request*))
    {
        std::vector<Request*> copies;
        for (const qor_test::CentreCall& call : calls) {
            const auto* const* recorded = std::get_if<const Recorded*>(&call.request);
            if (call.operation != operation || recorded == nullptr || *recorded == nullptr) continue;
            std::ostringstream xml;
            m_soap->os = &xml;
            if (write(m_soap, *recorded) != SOAP_OK) Fail(operation + " request to XML");
            m_soap->os = nullptr;
            std::istringstream in(xml.str());
            m_soap->is = &in;
            Request* copy = make(m_soap, -1);
            if (read(m_soap, copy) != SOAP_OK) Fail(operation + " request from XML");
            m_soap->is = nullptr;
            copies.push_back(copy);
        }
        return copies;
    }

private:
    struct soap* m_soap = soap_new();
};

// The table and the statements of a floor's commits, with the core's
// parameter numbers: the operation's row inserted and updated, and its
// reversal's row, written while the operation may need reversing and
// deleted once it is answered.
struct FloorRows
{
    std::string insert;
    std::string update;
    std::string saveReverse;
    std::string deleteReverse;
};

// The store's own: its statements on its schema, indexes, triggers and row
// certificates, as the core's two commits write them.
FloorRows StoreRows(CRawDb& db)
{
    db.CreateStoreSchema();
    return {StoreSql("InsertOperation"), StoreSql("UpdateOperation"), StoreSql("SaveReverse"),
            StoreSql("DeleteReverse")};
}

// A plain table of the same columns, without indexes, triggers or row
// certificates: what the store's schema itself costs shows against it.
FloorRows PlainRows(CRawDb& db)
{
    db.CreatePlainTable();
    return {
        "INSERT INTO ops (ID, DateTime, OperType, ForceFlag, Status, Request, LockID, ChequeID) "
        "VALUES (?001, ?002, ?003, ?006, ?007, ?008, ?010, ?011)",
        "UPDATE ops SET ErrorCode=?004, Status=?007, Response=?009, LockID=?010 WHERE ROWID=?101",
        "INSERT INTO reverses (ReverseID, ReverseDateTime, ReverseCause, ReverseErrorCode) VALUES (?001, ?002, ?003, "
        "?004)",
        "DELETE FROM reverses WHERE ReverseID=?001"};
}

// What the core's road cannot avoid: the operation stored durably before it
// is sent, the bare call on the kept-alive connection, and the answer stored
// durably after; the same blobs as the core stores, in rows' commits.
CallRun BareCalls(CCentreRig& centre, CRawDb& db, const FloorRows& rows, ns1__AuthRequestData& request,
                  const std::string& requestBlob, const std::string& responseBlob, int calls, int run)
{
    sqlite3_stmt* insert = db.Prepare(rows.insert);
    sqlite3_stmt* update = db.Prepare(rows.update);
    sqlite3_stmt* saveReverse = db.Prepare(rows.saveReverse);
    sqlite3_stmt* deleteReverse = db.Prepare(rows.deleteReverse);
    sqlite3_stmt* begin = db.Prepare("BEGIN IMMEDIATE");
    sqlite3_stmt* commit = db.Prepare("COMMIT");
    ns1__TransactionData& transaction = *request.transaction;
    qor_test::Proxy& proxy = centre.Proxy();
    CallRun result;
    result.totalMs = Milliseconds([&] {
        for (int i = 0; i < calls; ++i) {
            const std::string id = "B-" + std::to_string(run) + "-" + std::to_string(i);
            transaction.id = const_cast<char*>(id.c_str());
            result.Time([&] {
                // The operation registered: its fields as the core binds them.
                const auto bindOperation = [&](sqlite3_stmt* statement, const char* status, int lockId) {
                    sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_STATIC);
                    sqlite3_bind_text(statement, 2, "20260105093000", -1, SQLITE_STATIC);
                    sqlite3_bind_text(statement, 3, "AuthPoints(Accounting)", -1, SQLITE_STATIC);
                    sqlite3_bind_int(statement, 6, 0);
                    sqlite3_bind_text(statement, 7, status, -1, SQLITE_STATIC);
                    BindXml(statement, 8, requestBlob);
                    sqlite3_bind_int(statement, 10, lockId);
                };
                db.Run(begin);
                bindOperation(insert, "NeedReverse", 1);
                sqlite3_bind_text(insert, 11, "", -1, SQLITE_STATIC);
                db.Run(insert);
                const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db.Db());
                sqlite3_bind_text(saveReverse, 1, id.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(saveReverse, 2, "", -1, SQLITE_STATIC);
                sqlite3_bind_text(saveReverse, 3, "", -1, SQLITE_STATIC);
                sqlite3_bind_int(saveReverse, 4, 0);
                db.Run(saveReverse);
                db.Run(commit);
                ns1__authPointsResponse answer;
                if (proxy.authPoints(&request, answer) != SOAP_OK || !answer.response || !answer.response->status ||
                    answer.response->status->code != 0)
                    Fail("bare authPoints failed");
                soap_destroy(&proxy);
                soap_end(&proxy);
                // Completed: the whole row again, with the answer.
                db.Run(begin);
                bindOperation(update, "Authorized", 0);
                sqlite3_bind_int(update, 4, 0);
                sqlite3_bind_int(update, 5, 0);
                BindXml(update, 9, responseBlob);
                sqlite3_bind_int64(update, 101, rowid);
                db.Run(update);
                sqlite3_bind_text(deleteReverse, 1, id.c_str(), -1, SQLITE_STATIC);
                db.Run(deleteReverse);
                db.Run(commit);
            });
        }
    });
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_finalize(saveReverse);
    sqlite3_finalize(deleteReverse);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    return result;
}

// The core's online accruals, fresh and reused requests, each with the
// site's default logging and with nothing logged, against the bare calls.
void OnlineAccrual(const CRunSize& size)
{
    const int calls = size.instructions ? 100 : size.Pick(1000, 5);
    const int warmUp = 10;
    const int runs = std::min(size.runs, 3);
    CCentreRig centre;
    CStoreRig rig(10000, 90, centre.ClientAttributes());
    struct Road
    {
        bool reused;
        bool logged;
        CallFigures figures;
    };
    // Nothing logged first: once the day log is configured, it stays for
    // the process.
    std::vector<Road> roads = {{false, false, {}}, {true, false, {}}, {false, true, {}}, {true, true, {}}};
    // The kit's own request, as the centre received it: the floor sends it,
    // with its extensions and client information.
    CRecordedRequests recorded;
    ns1__AuthRequestData* kitRequest = nullptr;
    const auto recordKitRequest = [&] {
        if (kitRequest != nullptr) return;
        const std::vector<ns1__AuthRequestData*> requests =
            recorded.Copy(centre.Centre().Calls(), "authPoints", &qor_centre::soap_write_ns1__AuthRequestData,
                          &soap_new_ns1__AuthRequestData, &soap_read_ns1__AuthRequestData);
        if (requests.empty() || requests.back()->transaction == nullptr) Fail("the centre kept no kit request");
        kitRequest = requests.back();
    };
    const auto roadName = [&](const Road& road) {
        return std::string("online AuthPoints via core, ") + (road.reused ? "one request reused" : "fresh request") +
               ", " + CSiteLogging::Name(road.logged);
    };
    for (Road& road : roads) {
        const CSiteLogging logging(road.logged);
        Core core = rig.OpenCore();
        if (size.instructions) {
            CoreCalls(core, warmUp, road.reused);
            recordKitRequest();
            CountInstructions(roadName(road), "kit", calls, [&] { CoreCalls(core, calls, road.reused); });
        } else {
            for (int run = 0; run < runs; ++run) {
                road.figures.Add(CoreCalls(core, calls, road.reused));
                recordKitRequest();
                centre.Centre().ClearCalls();
            }
        }
        centre.Centre().ClearCalls();
        core->UnInit();
    }
    // The core's database as the core left it, closed: the floor adds to a
    // copy of the same table.
    const std::string floorPath = rig.Profile() / "base/floor.db3";
    std::filesystem::copy_file(rig.CoreDbPath(), floorPath);
    CRawDb stored(rig.CoreDbPath());
    const std::string requestBlob = stored.Text("SELECT Request FROM ALL_OPERATIONS ORDER BY ROWID DESC LIMIT 1");
    const std::string responseBlob = stored.Text("SELECT Response FROM ALL_OPERATIONS ORDER BY ROWID DESC LIMIT 1");
    // The floor: the core's two commits, its statements on its schema, on the
    // copy of the core's database. The plain table's floor beside it shows
    // what the schema itself costs.
    CRawDb storeDb(floorPath);
    const FloorRows storeRows = StoreRows(storeDb);
    CRawDb plainDb(rig.Profile() / "base/plain.db3");
    const FloorRows plainRows = PlainRows(plainDb);
    const auto bare = [&](CRawDb& db, const FloorRows& rows, int count, int run) {
        return BareCalls(centre, db, rows, *kitRequest, requestBlob, responseBlob, count, run);
    };
    const std::string schemaRoad = "online bare call, the store's statements on its schema against a plain table";
    if (size.instructions) {
        bare(storeDb, storeRows, warmUp, -1);
        bare(plainDb, plainRows, warmUp, -1);
        for (const Road& road : roads)
            CountInstructions(roadName(road), "floor", calls,
                              [&] { bare(storeDb, storeRows, calls, static_cast<int>(&road - &roads[0])); });
        CountInstructions(schemaRoad, "kit", calls, [&] { bare(storeDb, storeRows, calls, 10); });
        CountInstructions(schemaRoad, "floor", calls, [&] { bare(plainDb, plainRows, calls, 10); });
        return;
    }
    CallFigures floor, plain;
    for (int run = 0; run < runs; ++run) {
        floor.Add(bare(storeDb, storeRows, calls, run));
        plain.Add(bare(plainDb, plainRows, calls, run));
        centre.Centre().ClearCalls();
    }
    const std::string floorName =
        "bare proxy call, kept-alive TLS + the same 2 durable commits (the store's statements, schema and row "
        "certificates), WAL FULL (no XML made, no cheque script)";
    for (const Road& road : roads) {
        const std::string name = roadName(road) + ", " + std::to_string(calls) + " calls:";
        PrintRow(name + " median", "ms", road.figures.median, floorName, floor.median);
        PrintRow(name + " p99", "ms", road.figures.p99, floorName, floor.p99);
        PrintRow(name + " off processor (median)", "ms", road.figures.offProcessor, floorName, floor.offProcessor);
        PrintRow(name + " rate", "call/s", road.figures.perSecond, floorName, floor.perSecond);
    }
    PrintRow(schemaRoad + ", " + std::to_string(calls) + " calls: median", "ms", floor.median,
             "the same on a plain table (no indexes, triggers or row certificates)", plain.median);
}

// Resident size over a long run of online accruals in one process, at two
// counts far apart: flat when nothing of a call or of a connection outlives
// it. callsPerConnection 0: one kept-alive connection throughout; else the
// centre closes the connection after that many calls, and the client
// connects again (resuming its TLS session). The centre's record of the
// calls is emptied as they go, so only the kit's own memory counts.
void OnlineMemory(const CRunSize& size, int callsPerConnection)
{
    const int early = size.Pick(1000, 5);
    const int late = size.Pick(20000, 50);
    CCentreRig centre;
    centre.Centre().CloseAfter(callsPerConnection);
    CStoreRig rig(10000, 90, centre.ClientAttributes());
    CFigure earlyKib, lateKib;
    // Heap in use, and SQLite's share of it (its page caches filling up to
    // their bound as the store grows).
    double earlyHeapKib = 0, lateHeapKib = 0, earlySqliteKib = 0, lateSqliteKib = 0;
    {
        Core core = rig.OpenCore();
        int done = 0;
        const auto callUpTo = [&](int count) {
            while (done < count) {
                const int calls = std::min(count - done, 500);
                CoreCalls(core, calls, false);
                centre.Centre().ClearCalls();
                done += calls;
            }
        };
        callUpTo(early);
        earlyKib.Add(ResidentKib());
        earlyHeapKib = HeapInUseKib();
        earlySqliteKib = static_cast<double>(sqlite3_memory_used()) / 1024;
        callUpTo(late);
        lateKib.Add(ResidentKib());
        lateHeapKib = HeapInUseKib();
        lateSqliteKib = static_cast<double>(sqlite3_memory_used()) / 1024;
        core->UnInit();
    }
    const std::string connection = callsPerConnection == 0
                                       ? ", one kept-alive connection"
                                       : ", a new connection every " + std::to_string(callsPerConnection) + " calls";
    const auto perCall = [&](double earlyValue, double lateValue) {
        return std::to_string(static_cast<long>((lateValue - earlyValue) * 1024 / (late - early)));
    };
    PrintNote("online calls" + connection + ": " + perCall(earlyKib.Median(), lateKib.Median()) +
              " bytes resident and " + perCall(earlyHeapKib, lateHeapKib) + " bytes of heap in use (SQLite " +
              perCall(earlySqliteKib, lateSqliteKib) + ") per call between " + std::to_string(early) + " and " +
              std::to_string(late) + " calls");
    PrintRow("memory: resident after " + std::to_string(late) + " online calls" + connection, "KiB", lateKib,
             "resident after " + std::to_string(early) + " online calls, same process", earlyKib);
}

// What the uploader's pass cannot avoid, packet by packet: the packet's
// rows locked durably before it is sent (the store's own lock and read
// statements, certificates checked), the bare batch call, and the results
// written back durably after (certificates remade), on a copy of the
// kit's file with its schema.
double BareUpload(CCentreRig& centre, CRawDb& db, const std::vector<ns1__BatchRequestData*>& packets)
{
    db.Exec("UPDATE ALL_OPERATIONS SET Status='Delayed', ErrorCode=1, LockID=0");
    sqlite3_stmt* lock = db.Prepare(StoreSql("LockForBatch"));
    sqlite3_stmt* read = db.Prepare(StoreSql("ReadForBatch"));
    sqlite3_stmt* done = db.Prepare(
        "UPDATE ALL_OPERATIONS SET Status='Complete', ErrorCode=0, ExtendedErrorCode=0, LockID=0 WHERE LockID=?1");
    qor_test::Proxy& proxy = centre.Proxy();
    int lockId = 0;
    size_t bytes = 0;
    const double ms = Milliseconds([&] {
        for (ns1__BatchRequestData* packet : packets) {
            const int rows = packet->sequence != nullptr ? packet->sequence->__sizeitem : 0;
            ++lockId;
            db.Exec("BEGIN IMMEDIATE");
            sqlite3_bind_int(lock, 10, lockId);
            sqlite3_bind_int(lock, 100, rows);
            db.Run(lock);
            db.Exec("COMMIT");
            sqlite3_bind_int(read, 100, rows);
            while (sqlite3_step(read) == SQLITE_ROW) bytes += static_cast<size_t>(sqlite3_column_bytes(read, 7));
            sqlite3_reset(read);
            ns1__batchLoadResponse answer;
            if (proxy.batchLoad(packet, answer) != SOAP_OK || !answer.status || answer.status->code != 0)
                Fail("bare batchLoad failed");
            soap_destroy(&proxy);
            soap_end(&proxy);
            db.Exec("BEGIN IMMEDIATE");
            sqlite3_bind_int(done, 1, lockId);
            db.Run(done);
            db.Exec("COMMIT");
        }
    });
    sqlite3_finalize(lock);
    sqlite3_finalize(read);
    sqlite3_finalize(done);
    if (bytes == 0) Fail("the floor read no request");
    if (db.Text("SELECT count(*) FROM ALL_OPERATIONS WHERE Status!='Complete'") != "0")
        Fail("the floor left operations behind");
    return ms;
}

// Stores count delayed accruals, in closed cheques of 100.
void StoreDelayed(const CStoreRig& rig, const Store& store, int count)
{
    for (int first = 0; first < count; first += 100) {
        const std::string cheque = "UC" + std::to_string(first);
        loyalty::DbOperationList operations;
        for (int i = first; i < std::min(count, first + 100); ++i)
            operations.push_back(rig.MakeOperation("U" + std::to_string(i), "Delayed", cheque));
        if (store->AddOperations(operations, 0) != 0 || store->CloseCheque(cheque.c_str()) != 0)
            Fail("cannot store delayed operations");
    }
}

void Upload(const CRunSize& size)
{
    const int count = size.Pick(10000, 50);
    const int runs = std::min(size.runs, 3);
    CCentreRig centre;
    CStoreRig rig(1000000000L, 36500);
    Store store = rig.Open();
    StoreDelayed(rig, store, count);
    // The floor's copy of the same rows, certificates and schema.
    rig.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string floorPath = rig.Profile() / "base/floor.db3";
    std::filesystem::copy_file(rig.DbPath(), floorPath);
    CRawDb floorDb(floorPath);
    floorDb.AddStoreFunctions();
    ulmarsh::SI<loyalty::IBatchLoader> loader = rig.Create<loyalty::IBatchLoader>("BatchLoader");
    if (!loader.Get() || loader->Init() != 0) Fail("cannot start the batch uploader");
    const std::string endpoint = centre.Centre().Endpoint();
    const std::string key = qor_test::CertFile("client.p12");
    const std::string password = qor_test::CertPassword();
    const std::string ca = qor_test::CertFile("ca.pem");
    const loyalty::ConnectionSettings settings{
        3600, endpoint.c_str(), 5, ca.c_str(), key.c_str(), password.c_str(), "T-01", "Shop7", 77, 100, "", 0, "", ""};
    CFigure kit, floor;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) rig.Exec("UPDATE ALL_OPERATIONS SET Status='Delayed', ErrorCode=1");
        centre.Centre().ClearCalls();
        const char stop = 0;
        int result = -1;
        kit.Add(Milliseconds([&] { result = loader->ProcessDelayedOperations(&settings, &stop); }));
        if (result != 0) {
            const char* text = loader->GetErrorText(result);
            Fail("upload pass: " + std::to_string(result) + " " + (text != nullptr ? text : ""));
        }
        CRawDb db(rig.DbPath());
        if (db.Text("SELECT count(*) FROM ALL_OPERATIONS WHERE Status='Complete'") != std::to_string(count))
            Fail("upload pass left operations behind: " +
                 db.Text("SELECT group_concat(Status || ' ' || ErrorCode || ' x' || n) FROM "
                         "(SELECT Status, ErrorCode, count(*) n FROM ALL_OPERATIONS GROUP BY 1, 2)"));
        CRecordedRequests recorded;
        const std::vector<ns1__BatchRequestData*> packets =
            recorded.Copy(centre.Centre().Calls(), "batchLoad", &qor_centre::soap_write_ns1__BatchRequestData,
                          &soap_new_ns1__BatchRequestData, &soap_read_ns1__BatchRequestData);
        if (run == 0) PrintNote("upload: " + std::to_string(packets.size()) + " packets");
        floor.Add(BareUpload(centre, floorDb, packets));
    }
    loader->UnInit();
    PrintRow("upload of " + std::to_string(count) + " delayed operations", "ms", kit,
             "per packet: store's lock + read, bare batch call, results written; 2 syncs, certificates, "
             "kept-alive TLS",
             floor);
}

}  // namespace

int main(int argc, char** argv)
{
    const CRunSize size = CRunSize::FromArgs(argc, argv);
    if (size.Wants("online")) OnlineAccrual(size);
    // Memory and the uploader are not counted in instructions.
    if (size.instructions) return 0;
    if (size.Wants("memory")) OnlineMemory(size, 0);
    if (size.Wants("reconnect")) OnlineMemory(size, 5);
    if (size.Wants("upload")) Upload(size);
    return 0;
}
