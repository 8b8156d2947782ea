// Files of versions 1, 2 and 3, made here by SQL text, converted to version
// 5: once, every row kept, old certificates still valid; also when the
// process ends at any write of the conversion.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "StoreTest.h"
#include "object_collection_interface.h"
#include "payment_item_interface.h"
#include "refund_request_interface.h"
#include "serializible2xml_interface.h"
#include "statement_interface.h"
#include "transaction_interface.h"
#include "support/OldStores.h"
#include "xml_interface.h"

namespace kestrin_test {
namespace {

using test_support::CFaultVfs;
using ulmarsh::SI;

// Version 2's rows: one delayed, one waiting for reversal.
const std::string kVersion2 = std::string(test_support::kStoreVersion2) +
                              "INSERT INTO ALL_OPERATIONS (ID, DateTime, OperType, Status, Request, LockID) VALUES "
                              "('t1', '20240101120000', 'AuthPoints(Payment)', 'Delayed', x'3C612F3E00', 7), "
                              "('t2', '20240101120100', 'Refund(Payment)', 'NeedReverse', NULL, 0);"
                              "INSERT INTO REVERSES_INFO VALUES ('t2', '20240101120200', 'User', -1);";

// Version 3's rows: one in a closed cheque, one without a cheque.
const std::string kVersion3 =
    std::string(test_support::kStoreVersion3) +
    "INSERT INTO ALL_OPERATIONS (ID, DateTime, OperType, Status, Request, LockID, ChequeID) VALUES "
    "('t1', '20240101120000', 'AuthPoints(Payment)', 'Delayed', x'3C612F3E00', 7, 'c1'), "
    "('t2', '20240101120100', 'Refund(Payment)', 'Delayed', NULL, 0, '');"
    "INSERT INTO CHEQUES VALUES ('c1', 0);";

// Version 1's requests, stored without their terminating zero; these do not
// restore, so the rows keep "Unknown".
const std::string kVersion1 = std::string(test_support::kStoreVersion1) +
                              "INSERT INTO BATCH_OPERATIONS VALUES (x'3C612F3E'), (CAST('not xml' AS BLOB));"
                              "INSERT INTO REVERS_OPERATIONS VALUES (x'3C622F3E');";

struct VersionCase
{
    const char* name;
    int version;
    std::string script;
    // The operations after the conversion, one line each.
    const char* rows;
};

const char* const kRowsQuery =
    "SELECT ifnull(ID,'-'), OperType, Status, hex(Request), LockID, ifnull(ChequeID,'-') FROM ALL_OPERATIONS "
    "ORDER BY ROWID";

class Conversion : public StoreTest, public ::testing::WithParamInterface<VersionCase>
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Exec(GetParam().script);
    }

    // The file is version 5 with the case's rows, every row certified.
    void ExpectConverted()
    {
        EXPECT_EQ("5", Query("SELECT Value FROM DB_OPTIONS WHERE Name='Version'"));
        EXPECT_EQ(GetParam().rows, Cli(DbPath(), kRowsQuery));
        EXPECT_EQ("0", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE NOT check_cert('ALL_OPERATIONS', ROWID)"));
        EXPECT_EQ("0", Query("SELECT count(*) FROM DB_OPTIONS WHERE NOT check_cert('DB_OPTIONS', ROWID)"));
        EXPECT_EQ("ok", Cli(DbPath(), "PRAGMA integrity_check"));
    }
};

TEST_P(Conversion, ConvertsOnceKeepingEveryRowAndCertificate)
{
    // Old certificates were valid before.
    if (GetParam().version != 1) {
        EXPECT_EQ("0", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE NOT check_cert('ALL_OPERATIONS', ROWID)"));
    }
    Store core = Open();
    Store uploader = Open("BatchLoaderDbClient");
    EXPECT_EQ(1, log.Count("----> Конвертация версии " + std::to_string(GetParam().version)));
    EXPECT_EQ(1, log.Count("Номер версии " + std::to_string(GetParam().version)));
    EXPECT_EQ(1, log.Count("Номер версии 5"));
    ExpectConverted();
    EXPECT_EQ("1", Query("SELECT count(*) FROM sqlite_master WHERE name='REVERSE_IN_CLOSED_CHEQUE' AND "
                         "sql LIKE '%Reverse on closed cheque%'"));
}

// The process ends at each write of Init in turn. Every time the file opens
// whole, converted or as it was (so the next Init converts it from the
// start); in the end it is converted, once.
TEST_P(Conversion, CrashAtAnyWriteThenInitAgain)
{
    const std::string before = Cli(DbPath(), ".dump");
    int crashes = 0;
    for (int nth = 1; nth <= 300; ++nth) {
        SCOPED_TRACE(nth);
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            CFaultVfs vfs;
            vfs.Arm(CFaultVfs::Op::Write, nth, CFaultVfs::Action::Exit);
            Store store = Create();
            _exit(store.Get() && store->Init() == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        const int exitCode = WEXITSTATUS(status);
        ASSERT_TRUE(exitCode == 0 || exitCode == CFaultVfs::kExitCode) << exitCode;
        ASSERT_EQ("ok", Cli(DbPath(), "PRAGMA integrity_check"));
        if (exitCode == 0) break;
        ++crashes;
        // Converted, or (when it ended after the conversion's commit) as it was.
        if (Query("SELECT Value FROM DB_OPTIONS WHERE Name='Version'") != "5") {
            ASSERT_EQ(before, Cli(DbPath(), ".dump"));
        }
    }
    EXPECT_GT(crashes, 0);
    log.Clear();
    Store store = Open();
    EXPECT_EQ(0, log.Count("----> Конвертация версии"));
    ExpectConverted();
}

// Version 1's requests, saved by the loyalty objects themselves, get back
// their kind, identifier and date-time.
class Version1Requests : public StoreTest
{
protected:
    // The request's stored form, as version 1 kept it: without a zero byte.
    void Keep(const char* table, ulmarsh::Interface* request, const char* id)
    {
        SI<loyalty::ITransaction>(request)->SetID(id);
        SI<loyalty::ITransaction>(request)->SetDateTime("20260105093000");
        SI<ulmarsh::IXml> xml;
        xml.Attach(Factory()->SaveObjectToXml("OperationRequest", SI<ulmarsh::ISerializible2Xml>(request), 0));
        ASSERT_TRUE(xml.Get());
        const std::string text = xml->GetXmlText(0);
        Provider raw = Raw();
        SI<sqlite_objects::IStatement> insert(
            raw->GetStatement((std::string("INSERT INTO ") + table + " VALUES (?1)").c_str()), true);
        ASSERT_TRUE(insert.Get());
        ASSERT_EQ(0, insert->BindBlob(1, text.data(), static_cast<int>(text.size())));
        ASSERT_EQ(101, insert->Step());
    }

    SI<ulmarsh::Interface> Refund(const char* payMeans)
    {
        SI<loyalty::IRefundRequest> refund = m_host->Create<loyalty::IRefundRequest>("RefundRequest");
        SI<loyalty::IPaymentItem> payment = m_host->Create<loyalty::IPaymentItem>("PaymentItem");
        payment->SetPayMeans(payMeans);
        refund->GetPayment()->Add(payment.Get());
        return SI<ulmarsh::Interface>(refund);
    }
};

TEST_F(Version1Requests, GetTheirKindBack)
{
    Exec(kVersion1);
    Keep("BATCH_OPERATIONS", m_host->Create<ulmarsh::Interface>("AuthRequest"), "auth");
    Keep("BATCH_OPERATIONS", Refund("P"), "refund-points");
    Keep("REVERS_OPERATIONS", Refund("C"), "refund-cash");
    Keep("REVERS_OPERATIONS", m_host->Create<ulmarsh::Interface>("Transaction"), "plain");
    Store store = Open();
    EXPECT_EQ(
        "-|Unknown|Delayed\n-|Unknown|Delayed\nauth|AuthPoints(Accounting)|Delayed\n"
        "refund-points|Refund(Payment)|Delayed\n-|Unknown|NeedReverse\nrefund-cash|Refund(Accounting)|NeedReverse\n"
        "plain|Unknown|NeedReverse",
        Cli(DbPath(), "SELECT ifnull(ID,'-'), OperType, Status FROM ALL_OPERATIONS ORDER BY ROWID"));
    EXPECT_EQ("0", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE ID IS NOT NULL AND DateTime != '20260105093000'"));
    EXPECT_EQ("0", Query("SELECT count(*) FROM ALL_OPERATIONS WHERE NOT check_cert('ALL_OPERATIONS', ROWID)"));
    Operation read;
    ASSERT_EQ(1, store->SelectByID("refund-points", read, 0, false));
    EXPECT_EQ(1, SI<loyalty::IRefundRequest>(read->GetRequest())->GetPayment()->GetCount());
}

INSTANTIATE_TEST_SUITE_P(Store, Conversion,
                         ::testing::Values(VersionCase{"Version1", 1, kVersion1,
                                                       "-|Unknown|Delayed|3C612F3E||-\n"
                                                       "-|Unknown|Delayed|6E6F7420786D6C||-\n"
                                                       "-|Unknown|NeedReverse|3C622F3E||-"},
                                           VersionCase{"Version2", 2, kVersion2,
                                                       "t1|AuthPoints(Payment)|Delayed|3C612F3E00|0|-\n"
                                                       "t2|Refund(Payment)|NeedReverse||0|-"},
                                           VersionCase{"Version3", 3, kVersion3,
                                                       "t1|AuthPoints(Payment)|Delayed|3C612F3E00|0|c1\n"
                                                       "t2|Refund(Payment)|Delayed||0|"}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrin_test
