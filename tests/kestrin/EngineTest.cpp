/*
 * Runs the core against a scripted centre, so that tests decide what each call to it returns or
 * throws. SetUp boots the host, initialises a core, puts the centre behind its client and installs
 * a script that builds the cheques. Tests then build requests with the helpers here, pass them to
 * the core and look at the stored operations through Rows and Row. The centre's results, queued
 * reversal answers and call list are shared by everything in a test, and Stored clears all three.
 */
#include "EngineTest.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "object_collection_interface.h"
#include "object_interface.h"
#include "payment_item_interface.h"
#include "refund_request_interface.h"

namespace kestrin_test {

namespace {

// Every cheque function answers with its own name and the success flag.
const char kScript[] =
    "def _cheque(name):\n"
    "    return lambda request, response, succeeded: '%s %s' % (name, succeeded)\n"
    "for _name in ('AuthPoints', 'Refund', 'Activate', 'AuthGift', 'LinkCard', 'ReplaceCard', 'AuthDeals',\n"
    "              'DirectPoints', 'IssueDeal', 'SetCardholder', 'GetInfo', 'GetInfoDeals', 'Reverse'):\n"
    "    globals()[_name + 'Cheque'] = _cheque(_name + 'Cheque')\n";

}  // namespace

int ScriptedCentre::Count(const std::string& name) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

int ScriptedCentre::Answer(const char* name)
{
    // Recorded before any throw, so Count includes calls that fail.
    calls.push_back(name);
    int result = 0;
    if (std::string(name) == "Reverse") {
        // Reversals use up a queue, one answer per call, and return 0 once it is empty; other
        // names keep giving the same result until it is changed. With -481 queued, the first
        // Reverse returns -481 and the second 0.
        if (!reverses.empty()) {
            result = reverses.front();
            reverses.pop_front();
        }
    } else {
        result = results[name];
    }
    if (result == kThrow) throw ulmarsh::CException(-7, "сбой", "сбой заглушки");
    if (result == kThrowStandard) throw std::runtime_error("сбой библиотеки");
    return result;
}

void EngineTest::SetUp()
{
    CoreTest::SetUp();
    core = m_host->Create<loyalty::IKestrin>(CoreName());
    ASSERT_TRUE(core.Get() != nullptr) << log.All();
    ASSERT_EQ(0, core->Init()) << log.All();
    AttachCentre("Morvane");
    const std::string script = m_host->Profile() / "cheques.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the core gets its path.
    std::ofstream(script) << kScript;
    ASSERT_EQ(0, core->SetScriptPath(script.c_str()));
}

void EngineTest::AttachCentre(const char* clientName)
{
    // The client is shared: the same object comes back here.
    Object<ulmarsh::IObjectStub> client;
    client.Attach(static_cast<ulmarsh::IObjectStub*>(
        m_host->Factory()->CreateObject(clientName, ulmarsh::IObjectStub::IID, Object<ulmarsh::IObject>(core).Get())));
    ASSERT_TRUE(client.Get() != nullptr) << clientName;
    client->SetStub(&centre);
}

void EngineTest::TearDown()
{
    // The core goes before the base class destroys the host it was created from.
    core.Release();
    CoreTest::TearDown();
}

void EngineTest::Pay(ulmarsh::IObjectCollection* payments, const char* payMeans, long long amount) const
{
    Object<loyalty::IPaymentItem> payment;
    payment.Attach(core->CreatePaymentItem());
    payment->SetPayMeans(payMeans);
    payment->SetAmount(amount);
    payments->Add(payment.Get());
}

Object<loyalty::IAuthRequest> EngineTest::Purchase(const char* payMeans) const
{
    const auto request = ForCard(core->CreateAuthRequest());
    request->SetAmount(15000);
    request->SetCurrency("643");
    Pay(request->GetPayment(), payMeans, 15000);
    return request;
}

Object<loyalty::IRefundRequest> EngineTest::RefundOf(const char* payMeans) const
{
    const auto request = ForCard(core->CreateRefundRequest());
    request->SetOrigID("ORIGINAL1");
    // Amount and currency are set through the request's IAuthRequest interface, the payment list
    // through the refund request itself.
    Object<loyalty::IAuthRequest>(request)->SetAmount(500);
    Object<loyalty::IAuthRequest>(request)->SetCurrency("643");
    Pay(request->GetPayment(), payMeans, 500);
    return request;
}

Object<loyalty::IAuthResponse> EngineTest::NewResponse() const
{
    Object<loyalty::IAuthResponse> response;
    response.Attach(core->CreateAuthResponse());
    return response;
}

Object<loyalty::IRefundResponse> EngineTest::NewRefundResponse() const
{
    Object<loyalty::IRefundResponse> response;
    response.Attach(core->CreateRefundResponse());
    return response;
}

std::vector<Operation> EngineTest::Rows(const std::string& condition) const
{
    Object<ulmarsh::IObjectCollection> found;
    found.Attach(core->CreateCollection());
    // A failed select is reported without stopping the test, and whatever was collected is still
    // returned.
    EXPECT_EQ(0, core->SelectOperations(condition.c_str(), found)) << log.All();
    std::vector<Operation> rows;
    for (int i = 0; i < found->GetCount(); ++i) rows.push_back(Operation(found->GetAt(i)));
    return rows;
}

Operation EngineTest::Row(const std::string& id) const
{
    const std::vector<Operation> rows = Rows("ID='" + id + "'");
    EXPECT_EQ(1u, rows.size()) << id;
    // With no match an empty Operation is returned, as front() needs at least one row; with
    // several, the check above fails and the first is returned.
    return rows.empty() ? Operation() : rows.front();
}

// Leaves one operation in the store with the given status and returns its ID. Only "NeedReverse"
// is arranged here; any other status must be what AuthPoints leaves under the results set
// beforehand, and the check at the end fails otherwise.
std::string EngineTest::Stored(const char* status, const char* chequeId)
{
    const Object<loyalty::IAuthRequest> request = Purchase("C");
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    if (std::string(status) == "NeedReverse") {
        // An activation may not wait and sends no stored reversal first: no
        // answer, and its immediate reversal none either.
        request->GetPayment()->Clear();
        centre.results["Activate"] = -582;
        centre.reverses.push_back(-481);
        core->Activate(request, NewResponse());
    } else {
        core->AuthPoints(request, NewResponse(), 0, chequeId);
    }
    // Wipes the script and the call list so the caller counts from zero; results meant for later
    // calls must be set after Stored returns.
    centre.results.clear();
    centre.reverses.clear();
    centre.calls.clear();
    EXPECT_STREQ(status, Row(id)->GetStatus());
    return id;
}

// Refers to an operation by its ID alone; nothing is looked up in the store here.
Object<loyalty::ITransaction> EngineTest::Transaction(const std::string& id) const
{
    const auto transaction = ForCard(core->CreateTransaction());
    transaction->SetID(id.c_str());
    return transaction;
}

std::string EngineTest::Cheque(loyalty::IAuthResponse* response)
{
    return response->GetChequeMessage();
}

}  // namespace kestrin_test
