// The core "EngineQOR" of the test configuration, initialised in a fresh
// profile over the client's test double, whose stub (ScriptedCentre) answers
// every online operation from a script of results; its cheque builder runs a
// script that writes the function's name and success flag as the cheque.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CoreTest.h"
#include "db_operation_interface.h"
#include "object_collection_interface.h"
#include "transaction_interface.h"
#include "morvane_stub_interface.h"
#include "support/TestSecrets.h"

namespace kestrin_test {

// Answers each operation with its scripted result (0 when none), and each
// Reverse with the next result of reverses (0 when they run out), or
// throws when the result is kThrow (the kit's own exception) or
// kThrowStandard (a standard one). Records the names called. Echo is
// answered only while a result is scripted for it.
class ScriptedCentre : public ulmarsh::IStub
{
public:
    static constexpr int kThrow = 12345;
    static constexpr int kThrowStandard = 12346;

    std::map<std::string, int> results;
    std::deque<int> reverses;
    std::vector<std::string> calls;

    int Count(const std::string& name) const;

    bool Accepts(const char*) override { return true; }
    int Call(const char* name) override { return results.count(name) != 0 ? Answer(name) : IStub::Call(name); }
    int Call(const char* name, ulmarsh::Interface*, loyalty::IAuthResponse*) override { return Answer(name); }
    int Call(const char* name, loyalty::IInfoRequest*, loyalty::IAuthResponse*) override { return Answer(name); }
    int Call(const char* name, loyalty::IAuthRequest*, loyalty::IAuthResponse*, int) override { return Answer(name); }
    int Call(const char* name, loyalty::IAuthRequest*, loyalty::IAuthResponse*) override { return Answer(name); }
    int Call(const char* name, ulmarsh::Interface*, int) override { return Answer(name); }
    int Call(const char* name, loyalty::IRefundRequest*, loyalty::IRefundResponse*, int) override
    {
        return Answer(name);
    }
    int Call(const char* name, ulmarsh::Interface*, loyalty::IInfoDealsResponse*) override { return Answer(name); }

private:
    int Answer(const char* name);
};

using Operation = ulmarsh::SI<loyalty::IDbOperation>;
template <class I>
using Object = ulmarsh::SI<I>;

class EngineTest : public CoreTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The configured core the test drives.
    virtual const char* CoreName() const { return "EngineQOR"; }
    // Attaches centre to the core's shared test-double client of that name.
    void AttachCentre(const char* clientName);

    // created (its reference taken over), a request for the test card.
    template <class I>
    Object<I> ForCard(I* created) const
    {
        Object<I> request;
        request.Attach(created);
        Object<loyalty::ITransaction>(request)->SetClientID(test_support::kHostCardNumber);
        Object<loyalty::ITransaction>(request)->SetClientIDType(3);
        return request;
    }
    // Adds a payment of amount in payMeans.
    void Pay(ulmarsh::IObjectCollection* payments, const char* payMeans, long long amount) const;
    // An accrual (pay means "C", may be kept offline) or a points payment
    // ("P", may not), for card 4000... by number.
    Object<loyalty::IAuthRequest> Purchase(const char* payMeans) const;
    Object<loyalty::IRefundRequest> RefundOf(const char* payMeans) const;
    Object<loyalty::IAuthResponse> NewResponse() const;
    Object<loyalty::IRefundResponse> NewRefundResponse() const;

    // The stored operations matching condition.
    std::vector<Operation> Rows(const std::string& condition = "1") const;
    // The one stored operation of transaction id; fails the test otherwise.
    Operation Row(const std::string& id) const;
    // Stores an operation through the core: an accrual answered 0 when
    // status is "Authorized", or an activation left "NeedReverse" by a
    // reversal that got no answer. Its transaction identifier.
    std::string Stored(const char* status, const char* chequeId = "");

    // A transaction naming id, for the reversals.
    Object<loyalty::ITransaction> Transaction(const std::string& id) const;
    // The number of stored operations.
    int Count(const std::string& condition = "1") const { return static_cast<int>(Rows(condition).size()); }

    // The texts of the cheques written, "name succeeded" ("AuthPointsCheque
    // True").
    static std::string Cheque(loyalty::IAuthResponse* response);

    Core core;
    ScriptedCentre centre;
};

}  // namespace kestrin_test
