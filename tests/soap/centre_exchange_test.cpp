// The proxy against the test processing centre over TLS with client
// certificates: every operation, scripted answers, and refused clients.

#include "SampleTransaction.h"
#include "SoapTestSupport.h"
#include "test_paths.h"
#include "TestCentre.h"
#include "support/TempDir.h"
#include "support/TestSecrets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor_test {
namespace {

// Runs a gSOAP client proxy against an in-process TLS centre and checks both ends of each
// exchange: what the caller gets back and what the centre decoded. A test first scripts or queues
// a reply under an operation's name, then calls through the proxy, then reads the centre's record
// of calls. The table from OperationRows lets one loop drive the operations, with small adapters
// hiding their different request and answer types. The fixture gives each test a fresh centre and
// one connected client; the tests at the end build their own centre, or start it as a separate
// process.
class CentreExchangeTest : public ::testing::Test
{
protected:
    // The endpoint is asked for only once the centre has started. A failed assertion here makes
    // GoogleTest skip the test's body, so no test runs against a half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(centre_.Start()) << centre_.Error();
        ASSERT_TRUE(SetUpClient(proxy_, CertFile("client.pem"), CertFile("ca.pem")));
        endpoint_ = centre_.Endpoint();
        proxy_.soap_endpoint = endpoint_.c_str();
    }

    // Declared before the proxy, so it is destroyed after it: the client's context goes away while
    // the centre still exists.
    TestCentre centre_{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    Proxy proxy_;
    // Owns the text that proxy_.soap_endpoint points into. Changing this string after SetUp would
    // leave the proxy with a stale pointer.
    std::string endpoint_;
    // gSOAP's strings are plain char*, hence the cast. It stands before transaction_ because
    // members are initialised in order of declaration and the next initialiser reads it.
    char* pan_ = const_cast<char*>(test_support::kSoapCardNumber);
    ns1__TransactionData transaction_ = MakeTransaction(pan_);
};

// One operation called through the proxy: makes its request around the
// transaction, calls, and returns the status and the answer's status code.
struct OperationRow
{
    using Call = std::function<int(Proxy&, ns1__TransactionData*, int& code)>;
    // Serves three ends: the key for scripting the reply, the name expected in the centre's
    // record, and the tail of the expected SOAPAction.
    const char* operation;
    // Returns the proxy's own status; the answer's status code comes back through the last
    // parameter, so a transport failure and a business code stay apart.
    Call call;
};

// The request keeps the caller's pointer and not a copy, so the transaction must outlive the call.
// Other members stay as the request's constructor left them.
template <class Request>
Request WithTransaction(ns1__TransactionData* transaction)
{
    Request request;
    request.transaction = transaction;
    return request;
}

// getInfo, getInfoDeals and reverse send the transaction alone.
template <>
ns1__TransactionData WithTransaction<ns1__TransactionData>(ns1__TransactionData* transaction)
{
    return *transaction;
}

// The status code of an answer; -1 when the answer or its status is missing.
int CodeOf(const ns1__ResponseStatus* status)
{
    // The value -1 differs from the 7 that the operations test scripts, so a missing status cannot
    // pass for the expected one.
    return status ? status->code : -1;
}
int CodeOf(const ns1__AuthResponseData* answer)
{
    return answer ? CodeOf(answer->status) : -1;
}
int CodeOf(const ns1__TokenResponseData* answer)
{
    return answer ? CodeOf(answer->status) : -1;
}
// Takes the answers that wrap an authRes, such as those of refund, getInfoDeals and issueDeal. The
// trailing return type drops this template for types without that member, which leaves them to the
// plain overloads above; those must be declared first for the name to be found here.
template <class Answer>
auto CodeOf(const Answer* answer) -> decltype(CodeOf(answer->authRes))
{
    return answer ? CodeOf(answer->authRes) : -1;
}

// Calls `operation` with its request around the transaction and gives the
// status code of the answer's `member`.
template <class Request, class Answer, class Member>
OperationRow::Call Calling(int (Proxy::*operation)(Request*, Answer&), Member Answer::*member)
{
    // Both member pointers are captured by value, because the closure is stored in the table and
    // outlives this function's parameters.
    return [operation, member](Proxy& proxy, ns1__TransactionData* transaction, int& code) {
        Request request = WithTransaction<Request>(transaction);
        Answer answer;
        const int status = (proxy.*operation)(&request, answer);
        // Read while the answer still exists. After a failed call with no answer the null checks
        // in CodeOf turn this into -1, so no separate branch is needed.
        code = CodeOf(answer.*member);
        return status;
    };
}

// Built once, on the first call, and shared by reference afterwards.
const std::vector<OperationRow>& OperationRows()
{
    static const std::vector<OperationRow> rows = {
        {"activate", Calling(&Proxy::activate, &ns1__activateResponse::response)},
        {"linkCard", Calling(&Proxy::linkCard, &ns1__linkCardResponse::response)},
        {"replaceCard", Calling(&Proxy::replaceCard, &ns1__replaceCardResponse::response)},
        {"getInfo", Calling(&Proxy::getInfo, &ns1__getInfoResponse::response)},
        {"getInfo2", Calling(&Proxy::getInfo2, &ns1__getInfo2Response::response)},
        {"authPoints", Calling(&Proxy::authPoints, &ns1__authPointsResponse::response)},
        {"authGift", Calling(&Proxy::authGift, &ns1__authGiftResponse::response)},
        {"reverse", Calling(&Proxy::reverse, &ns1__reverseResponse::status)},
        {"batchLoad",
         [](Proxy& p, ns1__TransactionData* t, int& code) {
             // The batch is put together from locals that point at each other: request to
             // sequence, to item, to auth, to the transaction. They must all live until batchLoad
             // returns, so this row cannot use Calling.
             auto auth = WithTransaction<ns1__AuthRequestData>(t);
             ns1__BatchRequestItem item;
             // The discriminator tells the serializer which union member to write, so it must
             // agree with the authData pointer set next.
             item.__union_BatchRequestItem = SOAP_UNION__ns1__union_BatchRequestItem_authData;
             item.union_BatchRequestItem.authData = &auth;
             ns1__BatchRequestItem* items[] = {&item};
             ns1__BatchRequestSequence sequence;
             // Must equal the length of the pointer array below, since the serializer has no other
             // way to know where it ends.
             sequence.__sizeitem = 1;
             sequence.item = items;
             ns1__BatchRequestData request;
             request.sequence = &sequence;
             ns1__batchLoadResponse answer;
             const int status = p.batchLoad(&request, answer);
             code = CodeOf(answer.status);
             return status;
         }},
        {"refund", Calling(&Proxy::refund, &ns1__refundResponse::response)},
        {"echo",
         [](Proxy& p, ns1__TransactionData*, int& code) {
             ns1__echoResponse answer;
             const int status = p.echo(const_cast<char*>("эхо"), answer);
             // An echo answer is bare text with no status. Matching text is reported as 7, the
             // code scripted for the other rows, so the shared loop can check this row like the
             // rest.
             code = answer.response && std::string(answer.response) == "эхо" ? 7 : -1;
             return status;
         }},
        {"getAuthToken", Calling(&Proxy::getAuthToken, &ns1__getAuthTokenResponse::response)},
        {"directPoints", Calling(&Proxy::directPoints, &ns1__directPointsResponse::response)},
        {"setCardholder", Calling(&Proxy::setCardholder, &ns1__setCardholderResponse::response)},
        {"getInfoDeals", Calling(&Proxy::getInfoDeals, &ns1__getInfoDealsResponse::response)},
        {"authDeals", Calling(&Proxy::authDeals, &ns1__authDealsResponse::response)},
        {"issueDeal", Calling(&Proxy::issueDeal, &ns1__issueDealResponse::response)},
    };
    return rows;
}

// The transaction that the centre decoded, whatever request carried it.
const qor_centre::ns1__TransactionData* TransactionOf(const CentreRequest& request)
{
    // The visitor takes its value by copy, so T is the bare alternative type; with a reference the
    // exact type comparisons below would not match. Alternatives not named in a branch fall to the
    // last one and must have a transaction member, or this does not compile.
    return std::visit(
        [](auto value) -> const qor_centre::ns1__TransactionData* {
            using T = decltype(value);
            // Only an echo is recorded as a plain string, and it carries no transaction.
            if constexpr (std::is_same_v<T, std::string>)
                return nullptr;
            else if constexpr (std::is_same_v<T, const qor_centre::ns1__TransactionData*>)
                return value;
            else if constexpr (std::is_same_v<T, const qor_centre::ns1__BatchRequestData*>)
                return value->sequence->item[0]->union_BatchRequestItem.authData->transaction;
            else
                return value->transaction;
        },
        request);
}

// Goes over one proxy and one centre for the whole table, so each row also shows that the call
// before it left both usable.
TEST_F(CentreExchangeTest, EveryOperationIsAnsweredAsScriptedAndRecorded)
{
    // Compared before the loop, so that an operation known to the centre but missing from the
    // table fails here and does not go untested.
    ASSERT_EQ(OperationRows().size(), TestCentre::Operations().size());
    for (const OperationRow& row : OperationRows()) {
        SCOPED_TRACE(row.operation);
        CentreReply reply;
        reply.statusCode = 7;
        ASSERT_TRUE(centre_.Script(row.operation, reply));
        int code = 0;
        EXPECT_EQ(row.call(proxy_, &transaction_, code), SOAP_OK) << proxy_.error;
        EXPECT_EQ(code, 7);

        // The newest record is the last one, so back() belongs to the call just made.
        const std::vector<CentreCall> calls = centre_.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().operation, row.operation);
        EXPECT_EQ(calls.back().soapAction, std::string("urn:#") + row.operation);
        // Echo has its text checked and leaves the loop here, since TransactionOf gives null for
        // it.
        if (std::string(row.operation) == "echo") {
            EXPECT_EQ(std::get<std::string>(calls.back().request), "эхо");
            continue;
        }
        const qor_centre::ns1__TransactionData* transaction = TransactionOf(calls.back().request);
        ASSERT_NE(transaction, nullptr);
        EXPECT_STREQ(transaction->id, "T-1");
        EXPECT_EQ(transaction->partnerId, 42);
        // The discriminator is checked before the union is read: the pan pointer means something
        // only when pan is the chosen alternative.
        EXPECT_EQ(transaction->__union_TransactionData, SOAP_UNION__ns1__union_TransactionData_pan);
        ASSERT_NE(transaction->union_TransactionData.pan, nullptr);
        EXPECT_STREQ(*transaction->union_TransactionData.pan, test_support::kSoapCardNumber);
    }
    // One record for each row, 17 in all: a call sent twice would show here even though every row
    // had passed.
    EXPECT_EQ(centre_.Calls().size(), TestCentre::Operations().size());
}

TEST_F(CentreExchangeTest, ScriptedContentReachesTheAnswer)
{
    CentreReply reply;
    reply.statusCode = 0;
    reply.statusText = "Готово";
    // The pcId 9000000000 is above 4294967295, the largest 32-bit value, so it arrives whole only
    // if it is carried in 64 bits throughout.
    reply.content =
        "<pcId>9000000000</pcId><chequeMessage>Спасибо</chequeMessage>"
        "<preCalculatedBns><Active>5</Active><Inactive>6</Inactive></preCalculatedBns>";
    ASSERT_TRUE(centre_.Script("authPoints", reply));

    ns1__AuthRequestData request = WithTransaction<ns1__AuthRequestData>(&transaction_);
    request.amount = 12345;
    request.currency = const_cast<char*>("RUB");
    ns1__authPointsResponse answer;
    ASSERT_EQ(proxy_.authPoints(&request, answer), SOAP_OK);
    // Each level of the answer is asserted before the next line follows its pointer; a plain
    // EXPECT would go on and dereference null.
    ASSERT_NE(answer.response, nullptr);
    ASSERT_NE(answer.response->status, nullptr);
    ASSERT_NE(answer.response->status->description, nullptr);
    EXPECT_STREQ(*answer.response->status->description, "Готово");
    ASSERT_NE(answer.response->pcId, nullptr);
    EXPECT_EQ(*answer.response->pcId, 9000000000LL);
    ASSERT_NE(answer.response->chequeMessage, nullptr);
    EXPECT_STREQ(*answer.response->chequeMessage, "Спасибо");
    ASSERT_NE(answer.response->preCalculatedBns, nullptr);
    EXPECT_EQ(answer.response->preCalculatedBns->Inactive, 6);

    // The record holds a raw pointer to the decoded message, so this relies on the centre keeping
    // the message after the temporary list is gone.
    const auto* decoded = std::get<const qor_centre::ns1__AuthRequestData*>(centre_.Calls().back().request);
    EXPECT_EQ(decoded->amount, 12345);
    EXPECT_STREQ(decoded->currency, "RUB");
}

TEST_F(CentreExchangeTest, ScriptedFailuresReachTheCaller)
{
    struct Row
    {
        const char* name;
        CentreReply reply;
        int expected;
    };
    CentreReply fault;
    fault.fault = CentreFault{"SOAP-ENV:Server", "Карта заблокирована", "<reason>blocked</reason>"};
    CentreReply client_fault;
    client_fault.fault = CentreFault{"SOAP-ENV:Client", "bad request", ""};
    CentreReply http;
    http.httpStatus = 503;
    http.httpBody = "maintenance";
    CentreReply dropped;
    dropped.dropConnection = true;
    // Three kinds of failure share one return value: a fault gives gSOAP's fault code, an HTTP
    // error gives its own number, here 503, and a connection closed without an answer gives
    // SOAP_EOF.
    const Row rows[] = {
        {"server fault", fault, SOAP_SVR_FAULT},
        {"client fault", client_fault, SOAP_CLI_FAULT},
        {"HTTP error", http, 503},
        {"dropped connection", dropped, SOAP_EOF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(centre_.Script("getInfo", row.reply));
        ns1__getInfoResponse answer;
        EXPECT_EQ(proxy_.getInfo(&transaction_, answer), row.expected);
        EXPECT_EQ(answer.response, nullptr);
        // Only the fault rows carry a text to compare; the HTTP error and the dropped connection
        // have none scripted.
        if (row.reply.fault) {
            ASSERT_NE(proxy_.soap_fault_string(), nullptr);
            EXPECT_EQ(proxy_.soap_fault_string(), row.reply.fault->text);
        }
    }
    // The loop ended with the dropped connection scripted, so the fault has to be set again before
    // its detail can be examined.
    ASSERT_TRUE(centre_.Script("getInfo", fault));
    ns1__getInfoResponse answer;
    ASSERT_EQ(proxy_.getInfo(&transaction_, answer), SOAP_SVR_FAULT);
    ASSERT_NE(proxy_.soap_fault_detail(), nullptr);
    EXPECT_EQ(std::string(proxy_.soap_fault_detail()), "<reason>blocked</reason>");
}

// Within a limit no loaded machine reaches, the answer comes after its
// delay; past the delay, a limit a third of it gives up first.
TEST_F(CentreExchangeTest, ADelayedAnswerComesWithinTheClientsLimitAndTimesOutBeyondIt)
{
    // A positive recv_timeout counts seconds: 60 against a delay of 200 ms here, then 1 against
    // 3000 ms below.
    proxy_.recv_timeout = 60;
    CentreReply slow;
    slow.delay = std::chrono::milliseconds(200);
    ASSERT_TRUE(centre_.Script("echo", slow));
    ns1__echoResponse answer;
    EXPECT_EQ(proxy_.echo(const_cast<char*>("x"), answer), SOAP_OK) << proxy_.error;
    EXPECT_STREQ(answer.response, "x");

    proxy_.recv_timeout = 1;
    slow.delay = std::chrono::milliseconds(3000);
    ASSERT_TRUE(centre_.Script("echo", slow));
    EXPECT_EQ(proxy_.echo(const_cast<char*>("x"), answer), SOAP_EOF);
    // The answer object still held "x" from the first call, so null here shows that a failed call
    // does not leave an old answer behind.
    EXPECT_EQ(answer.response, nullptr);
}

// Queued replies answer one call each, in order, before the script; a held
// reply waits until the test releases it.
TEST_F(CentreExchangeTest, QueuedRepliesGoFirstAndHeldOnesWaitForRelease)
{
    CentreReply scripted;
    scripted.content = "scripted";
    ASSERT_TRUE(centre_.Script("echo", scripted));
    CentreReply first, held;
    first.content = "first";
    held.content = "held";
    held.hold = true;
    ASSERT_TRUE(centre_.Queue("echo", first));
    ASSERT_TRUE(centre_.Queue("echo", held));
    // An unknown operation name is refused at once, so a misspelt name in a test does not queue a
    // reply nobody would fetch.
    EXPECT_FALSE(centre_.Queue("noSuchOperation", first));

    ns1__echoResponse answer;
    ASSERT_EQ(proxy_.echo(const_cast<char*>("x"), answer), SOAP_OK) << proxy_.error;
    EXPECT_STREQ(answer.response, "first");

    // Starts at a value other than SOAP_OK, so a client that fails to set up in the thread is
    // noticed after the join.
    int heldStatus = -1;
    std::string heldAnswer;
    std::thread caller([&] {
        // The thread has its own context, because a gSOAP context must not be used by two threads
        // at once.
        Proxy proxy;
        if (!SetUpClient(proxy, CertFile("client.pem"), CertFile("ca.pem"))) return;
        proxy.soap_endpoint = endpoint_.c_str();
        ns1__echoResponse late;
        heldStatus = proxy.echo(const_cast<char*>("x"), late);
        // Copied into a string, as the answer's text belongs to the proxy that ends with this
        // thread.
        heldAnswer = late.response ? late.response : "";
    });
    // Waits until the reply is really held. Without this, Release could run before the call had
    // arrived and the order under test would be lost.
    ASSERT_TRUE(centre_.WaitHeld(1, std::chrono::seconds(60)));
    EXPECT_EQ(1, centre_.HeldCount());
    centre_.Release();
    // The two results are plain variables, so they may be read only after the join.
    caller.join();
    EXPECT_EQ(SOAP_OK, heldStatus);
    EXPECT_EQ("held", heldAnswer);
    EXPECT_EQ(0, centre_.HeldCount());

    // Both queued replies are used up by now, so the script set at the start answers again.
    ASSERT_EQ(proxy_.echo(const_cast<char*>("x"), answer), SOAP_OK) << proxy_.error;
    EXPECT_STREQ(answer.response, "scripted");
}

// Stopping the centre drops a reply it holds, so no caller waits for ever.
TEST_F(CentreExchangeTest, StoppingTheCentreDropsAHeldReply)
{
    CentreReply held;
    held.hold = true;
    ASSERT_TRUE(centre_.Queue("echo", held));
    // Starts as success, so the final check passes only if the call itself stored an error.
    int status = SOAP_OK;
    std::thread caller([&] {
        ns1__echoResponse answer;
        status = proxy_.echo(const_cast<char*>("x"), answer);
    });
    // Stopping before the call is held would test a refused connection and not a dropped reply.
    ASSERT_TRUE(centre_.WaitHeld(1, std::chrono::seconds(60)));
    centre_.Stop();
    caller.join();
    EXPECT_NE(SOAP_OK, status);
}

// Works below the proxy's operations with raw gSOAP calls, whose order matters: send the GET, read
// the header, fetch the body, end the receive, close the socket.
TEST_F(CentreExchangeTest, LightEchoAnswersThePingPage)
{
    const std::string url = centre_.PingUrl();
    ASSERT_EQ(soap_GET(&proxy_, url.c_str(), nullptr), SOAP_OK) << proxy_.error;
    ASSERT_EQ(soap_begin_recv(&proxy_), SOAP_OK) << proxy_.error;
    size_t length = 0;
    const char* body = soap_http_get_body(&proxy_, &length);
    ASSERT_EQ(soap_end_recv(&proxy_), SOAP_OK);
    ASSERT_NE(body, nullptr);
    EXPECT_NE(std::string(body, length).find("OK"), std::string::npos);
    soap_closesock(&proxy_);
    EXPECT_EQ(centre_.PingCount(), 1);

    const std::string other = "https://127.0.0.1:" + std::to_string(centre_.Port()) + "/other.html";
    ASSERT_EQ(soap_GET(&proxy_, other.c_str(), nullptr), SOAP_OK) << proxy_.error;
    // Sending the GET succeeds even for an unknown page; the HTTP status shows only when the
    // header is read, and gSOAP returns it as the error code.
    EXPECT_EQ(soap_begin_recv(&proxy_), 404);
    soap_closesock(&proxy_);
    EXPECT_EQ(centre_.PingCount(), 1);
}

// Clients the centre or the client itself must refuse: no client
// certificate, one from another CA, and a server that the client's CA did
// not certify.
TEST(CentreTlsTest, UntrustedPeersAreRefused)
{
    TestCentre centre({CertFile("server.pem"), "", CertFile("ca.pem")});
    ASSERT_TRUE(centre.Start()) << centre.Error();
    const std::string endpoint = centre.Endpoint();
    struct Row
    {
        const char* name;
        std::string keyFile;
        std::string caFile;
    };
    const Row rows[] = {
        {"no client certificate", "", CertFile("ca.pem")},
        {"client certificate from another CA", CertFile("other_client.pem"), CertFile("ca.pem")},
        {"server not certified by the client's CA", CertFile("client.pem"), CertFile("other_ca.pem")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Proxy proxy;
        // Setting up succeeds in each row, so the refusal checked below comes from the exchange.
        ASSERT_TRUE(SetUpClient(proxy, row.keyFile, row.caFile));
        proxy.soap_endpoint = endpoint.c_str();
        ns1__echoResponse answer;
        // Any error will do, since the side that refuses, and so the code the client sees, differs
        // between rows.
        EXPECT_NE(proxy.echo(const_cast<char*>("x"), answer), SOAP_OK);
        EXPECT_EQ(answer.response, nullptr);
    }
    // No request was recorded, so the refused clients were stopped before an operation was
    // answered.
    EXPECT_TRUE(centre.Calls().empty());
}

// The centre as a program: it prints its port and serves until killed.
TEST(CentreProgramTest, PrintsItsPortAndServesUntilKilled)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child's standard output becomes the pipe's write end before the program replaces this
    // process.
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(QOR_TEST_CENTRE_PROGRAM, QOR_TEST_CENTRE_PROGRAM, "--certs", QOR_SOAP_TEST_CERTS, "--seconds", "30",
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves out the exit handlers and buffered output that
        // the child inherited from the test program.
        _exit(127);
    }
    // While the parent kept this end open, reading would not reach end of file, and a child that
    // died without printing would hang the test.
    close(out[1]);
    FILE* output = fdopen(out[0], "r");
    int port = 0;
    // The outcome is stored and asserted only after the child has been killed and waited for.
    const bool read = std::fscanf(output, "%d", &port) == 1;
    std::fclose(output);
    if (read) {
        Proxy proxy;
        ASSERT_TRUE(SetUpClient(proxy, CertFile("client.pem"), CertFile("ca.pem")));
        const std::string endpoint = "https://localhost:" + std::to_string(port) + "/";
        proxy.soap_endpoint = endpoint.c_str();
        ns1__echoResponse answer;
        EXPECT_EQ(proxy.echo(const_cast<char*>("hello"), answer), SOAP_OK) << proxy.error;
        EXPECT_STREQ(answer.response, "hello");
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(read) << "the program printed no port";
    // Death by an unhandled SIGTERM would make WIFEXITED false, so the program has to catch the
    // signal and end by itself with 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A certificates directory that is not there is named, with the system's
// reason, and the program ends with 1.
TEST(CentreProgramTest, AMissingCertificatesDirectoryIsNamed)
{
    const test_support::CTempDir scratch;
    // The scratch directory exists but its certs subdirectory is not created, so the path is known
    // to be absent.
    const std::string missing = scratch.Path() + "/certs";
    // popen captures standard output alone, so errors are redirected into it; the quotes keep a
    // path with spaces in one piece.
    const std::string command = std::string("'") + QOR_TEST_CENTRE_PROGRAM + "' --certs '" + missing + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    char buffer[256];
    // Reads to end of file before pclose, so the program cannot block on a full pipe while the
    // test waits for it.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // Compares the whole output, so any extra line fails too. The reason is built with strerror,
    // as its wording differs between systems.
    EXPECT_EQ("qor_test_centre: cannot read " + missing + "/server.pem (" + std::strerror(ENOENT) + ")\n", output);
}

}  // namespace
}  // namespace qor_test
