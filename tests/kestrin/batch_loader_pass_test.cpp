// One pass of the batch uploader over a real store, with a scripted client
// and the tests' clock: which rows are sent, what each becomes, the pass's
// result and the client calls it makes.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "StoreTest.h"
#include "UploaderWorld.h"
#include "batch_loader.h"
#include "batch_loader_interface.h"
#include "log_levels.h"

namespace kestrin_test {
namespace {

using Loader = ulmarsh::SI<loyalty::IBatchLoader>;
using Statuses = std::map<std::string, std::string>;

// A real store and an uploader on the scripted client, ready for a pass. The helpers are public
// because the table's lambdas, which are not members, call them through a reference.
class UploaderTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ResetWorld();
        // Needs the booted framework, and must come before the loader is created from its
        // registered class.
        ASSERT_TRUE(RegisterUploaderTestClasses(Factory()));
        store = Open();
        ASSERT_TRUE(store.Get());
        loader = m_host->Create<loyalty::IBatchLoader>("TestBatchLoader");
        ASSERT_TRUE(loader.Get());
        ASSERT_EQ(0, loader->Init());
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT ended SetUp early, so the loader may be missing. Stop
        // ends a background thread a failed test left behind, and both objects are released before
        // the host that made them goes.
        if (loader.Get()) {
            loader->Stop();
            loader->UnInit();
        }
        loader.Release();
        store.Release();
        StoreTest::TearDown();
    }

public:
    using StoreTest::log;

    // A stored row; cheque "open" stays open, any other cheque is closed.
    void Add(const std::string& id, const char* status, const char* cheque = "")
    {
        Operation row = MakeOperation(id, status, cheque);
        ASSERT_TRUE(row.Get());
        ASSERT_EQ(0, store->AddOperation(row.Get(), 0));
        // Cheque "closed" is closed right after its row is stored; "open" and the empty identifier
        // skip this.
        if (*cheque && std::string(cheque) != "open") {
            ASSERT_EQ(0, store->CloseCheque(cheque));
        }
    }
    std::string Column(const std::string& id, const char* column) const
    {
        return Query(std::string("SELECT ") + column + " FROM ALL_OPERATIONS WHERE ID='" + id + "'");
    }
    std::string ReverseColumn(const std::string& id, const char* column) const
    {
        return Query(std::string("SELECT ") + column + " FROM REVERSES_INFO WHERE ReverseID='" + id + "'");
    }
    Statuses StatusesNow() const
    {
        Statuses now;
        for (const auto& [id, status] : expectedStatuses) now[id] = Column(id, "Status");
        return now;
    }
    int Pass(int limit = 60)
    {
        // The limit is in seconds and the world's clock in milliseconds: a limit of 60 is passed
        // by a step of 61000. The stop flag stays 0, so only the clock, the answers and the rows
        // shape the pass, which runs on the test's own thread.
        settings.UploadTimeLimit = limit;
        const char stop = 0;
        return loader->ProcessDelayedOperations(&settings, &stop);
    }

    // Filled by position, so the order must follow the record's fields. The scripted client only
    // notes the address and connects to nothing.
    loyalty::ConnectionSettings settings{
        60, "https://127.0.0.1:1/", 5, "", "", "", "T-01", "Shop 7", 77, 100, "", 0, "", ""};
    Store store;
    Loader loader;
    Statuses expectedStatuses;
};

struct PassCase;
// GoogleTest finds this by argument type and prints the case's name on a failure, in place of the
// struct's raw bytes.
void PrintTo(const PassCase& c, std::ostream* out);

struct PassCase
{
    const char* name;
    // Rows and scripts before the pass.
    std::function<void(UploaderTest&)> arrange;
    int limit;
    // 0 when the pass did its work, 1 when the time limit cut it, or a negative error code.
    int result;
    Statuses statuses;
    std::vector<std::vector<std::string>> batches;  // BatchLoad calls, in order
    // The echo comes once, after the reversals and before the first packet, so 0 means that the
    // pass ended earlier or had nothing to send.
    int echoes;
    std::function<void(UploaderTest&)> check;  // anything more
};

void PrintTo(const PassCase& c, std::ostream* out)
{
    *out << c.name;
}

class PassTable : public UploaderTest, public ::testing::WithParamInterface<PassCase>
{};

TEST_P(PassTable, RowsResultAndCalls)
{
    const PassCase& c = GetParam();
    c.arrange(*this);
    // Must be set before StatusesNow, which takes the ids to read from it.
    expectedStatuses = c.statuses;
    EXPECT_EQ(c.result, Pass(c.limit));
    EXPECT_EQ(c.statuses, StatusesNow());
    EXPECT_EQ(c.batches, World().batches);
    EXPECT_EQ(c.echoes, World().Count("Echo"));
    for (int timeout : World().timeouts) EXPECT_GE(timeout, 1);
    // Every selected row was released again.
    EXPECT_EQ("0", Query("SELECT COUNT(*) FROM ALL_OPERATIONS WHERE LockID<>0"));
    if (c.check) c.check(*this);
}

using Rows = std::vector<std::vector<std::string>>;

// Each case runs in a store and a world of its own. Batches are compared exactly, with ids in
// sending order and the retries of single rows included. Rows that can go together are expected in
// one packet, which holds because the test loader always draws the longest length.
const PassCase kPassCases[] = {
    {"EmptyStore", [](UploaderTest&) {}, 60, 0, {}, {}, 0, nullptr},
    {"ReversalsAnsweredThenBatches",
     [](UploaderTest& t) {
         // The answers are taken in the order the rows were added: r1 gets 0 and r2 gets -294.
         // Both end as "Cancelled", and with no reversal left d1 may go.
         t.Add("r1", "NeedReverse");
         t.Add("r2", "NeedReverse");
         t.Add("d1", "Delayed");
         World().answers["Reverse"] = {0, -294};  // a refusal ends it too
     },
     60,
     0,
     {{"r1", "Cancelled"}, {"r2", "Cancelled"}, {"d1", "Complete"}},
     {{"d1"}},
     1,
     [](UploaderTest& t) {
         // Each reversal keeps the code it was answered with, even though both rows end in the
         // same status. 14 characters is the length of a date-time such as 20260105093000.
         EXPECT_EQ("0", t.ReverseColumn("r1", "ReverseErrorCode"));
         EXPECT_EQ("-294", t.ReverseColumn("r2", "ReverseErrorCode"));
         EXPECT_EQ(14u, t.ReverseColumn("r1", "ReverseDateTime").size());
     }},
    {"ReversalsCutByTheDeadlineHoldBatches",
     [](UploaderTest& t) {
         // The fifth read gives 1061000, 61 s after the first. One reversal goes out even so,
         // which is why r1 is cancelled while r2 waits for a later pass. The reversal left over
         // also holds d1 back, so there is no echo.
         t.Add("r1", "NeedReverse");
         t.Add("r2", "NeedReverse");
         t.Add("d1", "Delayed");
         // Reads: call, after the mutex, the first timeout, Лимит; the
         // clock then passes the limit before the first reversal's check.
         World().steps = {0, 0, 0, 0, 61000};
     },
     60,
     1,
     {{"r1", "Cancelled"}, {"r2", "NeedReverse"}, {"d1", "Delayed"}},
     {},
     0,
     nullptr},
    {"ReversalUnansweredStaysAndHoldsBatches",
     [](UploaderTest& t) {
         t.Add("r1", "NeedReverse");
         t.Add("d1", "Delayed");
         // Unlike the refusal -294, -480 does not settle the reversal: the row stays
         // "NeedReverse", the code is stored with it, and the pass returns that code without an
         // echo or a packet.
         World().answers["Reverse"] = {-480};
     },
     60,
     -480,
     {{"r1", "NeedReverse"}, {"d1", "Delayed"}},
     {},
     0,
     [](UploaderTest& t) { EXPECT_EQ("-480", t.ReverseColumn("r1", "ReverseErrorCode")); }},
    {"OpenChequeWaitsClosedGoes",
     [](UploaderTest& t) {
         // Only a2 waits, for its cheque is still open. a1 belongs to a closed cheque and a3 to
         // none, so both share a packet, whether "Delayed" or "Authorized".
         t.Add("a1", "Delayed", "closed");
         t.Add("a2", "Authorized", "open");
         t.Add("a3", "Authorized");
     },
     60,
     0,
     {{"a1", "Complete"}, {"a2", "Authorized"}, {"a3", "Complete"}},
     {{"a1", "a3"}},
     1,
     nullptr},
    {"InvalidRowsBecomeErrorTheRestGo",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         t.Add("a2", "Delayed");
         // a1 fails validation before sending, so it is taken out of the packet and marked with
         // -584, and a2 goes without it.
         World().invalid = {"a1"};
     },
     60,
     0,
     {{"a1", "Error"}, {"a2", "Complete"}},
     {{"a2"}},
     1,
     [](UploaderTest& t) { EXPECT_EQ("-584", t.Column("a1", "ErrorCode")); }},
    {"AllInvalidPacketMovesOn",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         // With its only row refused, the packet is empty and BatchLoad is not called. The pass
         // still gives 0, since an invalid row is settled by becoming "Error" and is no failure of
         // the pass. The echo shows that validation comes after it.
         World().invalid = {"a1"};
     },
     60,
     0,
     {{"a1", "Error"}},
     {},
     1,
     nullptr},
    {"FailedEcho",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         // A failed echo ends the pass with the echo's own code before any row is sent, so a1
         // keeps its status.
         World().answers["Echo"] = {-480};
     },
     60,
     -480,
     {{"a1", "Delayed"}},
     {},
     1,
     nullptr},
    {"AnswerTimedOutCountsAsFailure",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         // -509 leaves it open whether the packet arrived, so the row stays "Delayed" for another
         // pass. There is no retry row by row as after -294, and the packet of one row counts as
         // an error in the statistics for length 1.
         World().answers["BatchLoad"] = {-509};
     },
     60,
     -509,
     {{"a1", "Delayed"}},
     {{"a1"}},
     1,
     [](UploaderTest& t) { EXPECT_EQ(1, t.log.Count("[1 .. 1] total 1 success 0 errors 1", ulmarsh::LOG_INF)); }},
    {"RefusedPacketFindsTheRowRefusedAlone",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         t.Add("a2", "Delayed");
         t.Add("a3", "Delayed");
         // The first -294 refuses the whole packet, so its rows are sent again one at a time: a1
         // gets 0, a2 gets -294 and a3 gets 0. Only a2 is to blame and becomes "Error"; the pass
         // itself gives 0.
         World().answers["BatchLoad"] = {-294, 0, -294, 0};
     },
     60,
     0,
     {{"a1", "Complete"}, {"a2", "Error"}, {"a3", "Complete"}},
     {{"a1", "a2", "a3"}, {"a1"}, {"a2"}, {"a3"}},
     1,
     [](UploaderTest& t) {
         EXPECT_EQ("-294", t.Column("a2", "ErrorCode"));
         EXPECT_EQ("-294", t.Column("a2", "ExtendedErrorCode"));
         // The retries change no statistics: only the refused packet's
         // bucket would have counted, and a refusal counts nothing.
         EXPECT_EQ(16, t.log.Count("total 0 success 0 errors 0", ulmarsh::LOG_INF));
     }},
    {"RefusedPacketEveryRowRefusedAloneStaysUnchanged",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         t.Add("a2", "Delayed");
         // The packet is refused and then both rows alone, so no row stands out as the bad one.
         // None is marked "Error", and the pass returns the refusal. Compare the case above, where
         // some rows were accepted.
         World().answers["BatchLoad"] = {-294, -294, -294};
     },
     60,
     -294,
     {{"a1", "Delayed"}, {"a2", "Delayed"}},
     {{"a1", "a2"}, {"a1"}, {"a2"}},
     1,
     nullptr},
    {"DeadlinePassedDuringEchoSendsNothing",
     [](UploaderTest& t) {
         // The eighth read gives 1061000, past the 60 s limit. The echo has been answered by then,
         // so it counts 1, but the time is checked again before the packet and a1 stays as it was.
         t.Add("a1", "Delayed");
         World().answers["Echo"] = {0};
         // Reads: call, after the mutex, Лимит, reversal check, batch
         // check, the echo's timeout; then the clock jumps past the limit.
         World().steps = {0, 0, 0, 0, 0, 0, 0, 61000};
     },
     60,
     1,
     {{"a1", "Delayed"}},
     {},
     1,
     nullptr},
    {"WaitLongerThanTheLimitContactsNobody",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         // The first read is at the call and the second after the wait for the mutex: 10001 ms
         // have gone of the 10000 allowed. Waiting counts against the limit, so the pass ends with
         // 1 before the client is even initialised.
         World().steps = {0, 10001};
     },
     10,
     1,
     {{"a1", "Delayed"}},
     {},
     0,
     [](UploaderTest&) { EXPECT_EQ(0, World().Count("Init")); }},
    {"ClientInitFailure",
     [](UploaderTest& t) {
         t.Add("a1", "Delayed");
         // The client's -585 is not passed on: the pass reports its own -568, whose text is
         // checked below.
         World().answers["Init"] = {-585};
     },
     60,
     -568,
     {{"a1", "Delayed"}},
     {},
     0,
     [](UploaderTest& t) {
         EXPECT_STREQ("Ошибка инициализации протокола SSL", t.loader->GetErrorText(-568));
         // A client whose Init failed must not be uninitialised.
         EXPECT_EQ(0, World().Count("UnInit"));
     }},
    {"NoTimeLeftStillGivesTheClientOneSecond",
     [](UploaderTest& t) { t.Add("r1", "NeedReverse"); },
     0,
     1,
     {{"r1", "Cancelled"}},
     {},
     0,
     [](UploaderTest&) {
         // The limit of 0 leaves no time, yet the client is given 1 second and not 0. r1 is still
         // reversed, as the first reversal goes out whatever the clock says, and the result 1
         // reports the limit. The ASSERT guards front() against an empty list.
         ASSERT_FALSE(World().timeouts.empty());
         EXPECT_EQ(1, World().timeouts.front());
     }},
};

// The case's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Uploader, PassTable, ::testing::ValuesIn(kPassCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

// The description the core reads follows each outside pass.
TEST_F(UploaderTest, OutsidePassesLeaveTheirDescription)
{
    EXPECT_EQ(0, Pass());
    // The codes asked for here and below, 12345 and 0, are not the passes' results: after a pass
    // the text is the one it left, whatever code is given.
    EXPECT_STREQ("client text 0", loader->GetErrorText(12345));
    EXPECT_STREQ("", loader->GetLastErrorText(0));
    Add("r1", "NeedReverse");
    World().answers["Reverse"] = {-480};
    EXPECT_EQ(-480, Pass());
    EXPECT_STREQ("client text -480", loader->GetErrorText(0));
    // The wait uses up the 60 s, so this pass ends before it reaches r1 or the client, and the
    // text is the uploader's own and not a "client text".
    World().steps = {0, 61000};
    EXPECT_EQ(1, Pass());
    EXPECT_STREQ("Операция успешно выполнена, но истек лимит времени", loader->GetErrorText(1));
}

// A pass gives the client every setting of the record and a send/receive
// limit of its own (the time left, never below a second), in the published
// order.
TEST_F(UploaderTest, PassGivesTheClientEverySetting)
{
    // Each text differs from the others, so that two swapped settings show. The PartnerID does not
    // fit in 32 bits and would change if it were cut on the way.
    settings = {
        60,  "https://127.0.0.1:1/", 5,    "/certs/ca.pem", "/certs/key.p12", "secret", "T-01", "Shop 7", -9000000000LL,
        100, "proxy.example",        3128, "cashier",       "proxy secret",
    };
    EXPECT_EQ(0, Pass());
    // Texts are shown in quotes and numbers without. The upload time limit and the 100 are missing
    // because the client is not given them.
    const std::map<std::string, std::string> expected = {{"ConnectionString", "\"https://127.0.0.1:1/\""},
                                                         {"ConnectTimeout", "5"},
                                                         {"CertFilePath", "\"/certs/ca.pem\""},
                                                         {"KeyFilePath", "\"/certs/key.p12\""},
                                                         {"KeyPassword", "\"secret\""},
                                                         {"Terminal", "\"T-01\""},
                                                         {"Location", "\"Shop 7\""},
                                                         {"PartnerID", "-9000000000"},
                                                         {"ProxyHost", "\"proxy.example\""},
                                                         {"ProxyPort", "3128"},
                                                         {"ProxyUserId", "\"cashier\""},
                                                         {"ProxyUserPassword", "\"proxy secret\""}};
    EXPECT_EQ(expected, World().settings);
    ASSERT_FALSE(World().timeouts.empty());
    // No steps are scripted, so the clock stands still and the full 60 s are left at the first
    // timeout.
    EXPECT_EQ(60, World().timeouts.front());
    const std::vector<std::string> order = {
        "SetConnectionString", "SetConnectTimeout", "SetSendRecvTimeout",  "SetLocation",    "SetPartnerID",
        "SetTerminal",         "SetCertFilePath",   "SetKeyFilePath",      "SetKeyPassword", "SetProxyHost",
        "SetProxyPort",        "SetProxyUserId",    "SetProxyUserPassword"};
    // More setter calls may follow as the pass goes on, so only the first 13 are compared; this
    // check keeps the range below inside the list.
    ASSERT_LE(order.size(), World().setters.size());
    EXPECT_EQ(order, std::vector<std::string>(World().setters.begin(),
                                              World().setters.begin() + static_cast<std::ptrdiff_t>(order.size())));
}

// The uploader's copy of a record owns its texts: the caller's may change or
// go the moment the call returns. NULL texts become "".
TEST(UploaderSettingsCopy, OwnsItsTexts)
{
    using Copy = loyalty::CBatchLoader::CConnectionSettings;
    const Copy empty;
    EXPECT_EQ(0, empty.Get().PartnerID);
    EXPECT_STREQ("", empty.Get().ProxyUserPassword);

    std::string terminal = "T-01";
    std::string password = "secret";
    // The first and last texts are null, to show that they are held as "".
    const loyalty::ConnectionSettings record{
        30, nullptr, 5, "", "", password.c_str(), terminal.c_str(), "Shop 7", 77, 100, "", 8080, "", nullptr,
    };
    Copy copy;
    // Assignment and copy construction are both tried, as each has to copy the texts.
    copy = record;
    const Copy second(copy);
    // Overwrites the caller's strings after the copies were made; a copy that had kept the
    // pointers would no longer read "T-01".
    terminal = "T-99";
    password = "changed";
    const Copy* const copies[] = {&copy, &second};
    for (const Copy* held : copies) {
        EXPECT_STREQ("T-01", held->Get().Terminal);
        EXPECT_STREQ("secret", held->Get().KeyPassword);
        EXPECT_STREQ("", held->Get().ConnectionString);
        EXPECT_STREQ("", held->Get().ProxyUserPassword);
        EXPECT_EQ(30, held->Get().UploadTimeLimit);
        EXPECT_EQ(77, held->Get().PartnerID);
        EXPECT_EQ(8080, held->Get().ProxyPort);
    }
    // Compares the pointers and not the characters: the second copy must have a buffer of its own,
    // or it would depend on the first.
    EXPECT_NE(copy.Get().Terminal, second.Get().Terminal);
}

TEST_F(UploaderTest, FirstBackgroundPassRunsAtOnceAndStartKeepsEarlierSettings)
{
    Add("a1", "Delayed");
    loader->SetPeriod(300);
    ASSERT_EQ(0, loader->Start(&settings));
    loyalty::ConnectionSettings other = settings;
    other.Terminal = "T-02";
    EXPECT_EQ(0, loader->Start(&other));  // running: nothing changes
    // The pass runs on the uploader's thread, so the row is polled, at most 3000 times with 10 ms
    // between. The check after the loop turns a timeout into a failure.
    for (int i = 0; i < 3000 && Column("a1", "Status") != "Complete"; ++i)
        SleepMs(10);  // up to 30 s: a sanitised run is slow
    EXPECT_EQ("Complete", Column("a1", "Status"));
    EXPECT_EQ(0, loader->Stop());
    EXPECT_EQ(1, World().Count("Echo"));  // one pass: the clock stood still
    EXPECT_EQ(0, loader->Stop());         // not running
}

// Stop cuts a background pass that waits for the centre's answer: the
// client's connections go off, so the answer fails, the pass writes its rows
// back unchanged and the thread ends; connections come back after the join.
TEST_F(UploaderTest, BackgroundPassWaitingForAnAnswerIsCutByStop)
{
    Add("a1", "Delayed");
    std::promise<void> sending;
    std::promise<void> cut;
    // Shared because std::function needs a callable that can be copied, and a plain future can
    // only be moved.
    std::shared_future<void> cutDone = cut.get_future().share();
    // Signals that the packet is on its way, then holds the uploader's thread until
    // DisableConnections runs. A promise can be set only once, so a second BatchLoad would throw
    // here.
    World().onBatchLoad = [&sending, cutDone] {
        sending.set_value();
        cutDone.wait();
    };
    World().onDisableConnections = [&cut] { cut.set_value(); };
    World().answers["BatchLoad"] = {-582};  // what a cut connection answers
    loader->SetPeriod(300);
    ASSERT_EQ(0, loader->Start(&settings));
    // Without this wait Stop could come before the packet, and the test would not cut a pass in
    // the middle of a call.
    sending.get_future().wait();

    EXPECT_EQ(0, loader->Stop());
    EXPECT_EQ("Delayed", Column("a1", "Status"));
    EXPECT_EQ("0", Query("SELECT COUNT(*) FROM ALL_OPERATIONS WHERE LockID<>0"));
    // "BatchLoad" comes after "DisableConnections" because the client records it when the hook
    // returns, and the hook waits for the cut. UnInit follows on the way out of the pass, and the
    // connections are enabled last.
    const std::vector<std::string> tail(World().calls.end() - 4, World().calls.end());
    EXPECT_EQ((std::vector<std::string>{"DisableConnections", "BatchLoad", "UnInit", "EnableConnections"}), tail);
    EXPECT_EQ(1, World().Count("BatchLoad"));
}

}  // namespace
}  // namespace kestrin_test
