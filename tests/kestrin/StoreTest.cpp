/*
 * Gives tests a booted framework host with a fresh profile, stores made through its factory, and
 * direct access to the same database. Boot must come before the other helpers, which go through
 * m_host. Exec and Query each open a connection of their own, so they see what has reached the
 * database and not what a store holds in memory. RunWithFaults moves an injected fault one call
 * further on each try, to reach each point where an operation touches the file.
 */
#include "StoreTest.h"

#include <sys/stat.h>

#include "statement_interface.h"
#include "test_paths.h"
#include "transaction_interface.h"

namespace kestrin_test {

void StoreTest::Boot(const std::string& env)
{
    // The old host goes first: reset(new ...) alone would build the new one while the old still
    // lives.
    m_host.reset();
    m_host.reset(new test_support::CFrameworkHost(FRAMEWORK_LIBRARY, KESTRIN_TEST_CONFIG, env));
    // The SQL module makes no directory; the core makes this one 0777.
    const std::string base = m_host->Profile() / "base";
    ASSERT_EQ(0, mkdir(base.c_str(), 0777));
}

void StoreTest::TearDown()
{
    m_host.reset();
}

Store StoreTest::Create(const char* name) const
{
    return m_host->Create<loyalty::IDBClient>(name);
}

Store StoreTest::Open(const char* name) const
{
    Store store = Create(name);
    EXPECT_TRUE(store.Get()) << name;
    if (store.Get()) {
        EXPECT_EQ(0, store->Init()) << log.All();
    }
    return store;
}

Provider StoreTest::Raw() const
{
    return m_host->Create<sqlite_objects::ISpecificDataProvider_V4>("QorDb");
}

void StoreTest::Exec(const std::string& script) const
{
    Provider provider = Raw();
    ASSERT_TRUE(provider.Get());
    const int result = provider->Execute(script.c_str());
    const char* text = provider->GetErrorText(result);
    EXPECT_EQ(0, result) << script << ": " << (text != nullptr ? text : "");
}

std::string StoreTest::Query(const std::string& sql) const
{
    Provider provider = Raw();
    ulmarsh::SI<sqlite_objects::IStatementSelect> select(provider->GetStatement(sql.c_str()), true);
    if (!select.Get()) return "<not a query>";
    if (select->Step() != 100) return "<none>";
    const char* text = select->GetText(0);
    return text != nullptr ? text : "<null>";
}

Operation StoreTest::MakeOperation(const std::string& id, const char* status, const char* chequeId) const
{
    ulmarsh::SI<loyalty::ITransaction> request = m_host->Create<loyalty::ITransaction>("Transaction");
    EXPECT_TRUE(request.Get());
    Operation operation = m_host->Create<loyalty::IDbOperation>("DbOperation");
    if (!request.Get() || !operation.Get()) return Operation();
    request->SetID(id.c_str());
    request->SetDateTime("20260105093000");
    request->SetTerminal("T-01");
    request->SetLocation("Shop 7");
    request->SetPartnerID(77);
    operation->SetRequest(request.Get());
    operation->SetOperType("AuthPoints(Payment)");
    operation->SetStatus(status);
    operation->SetForceFlag(2);
    operation->SetChequeID(chequeId);
    return operation;
}

int StoreTest::RunWithFaults(test_support::CFaultVfs& vfs, test_support::CFaultVfs::Op op,
                             const std::function<int()>& operation, const std::function<void(int)>& afterFault,
                             test_support::CFaultVfs::Action action, const std::function<void()>& beforeEach) const
{
    int faults = 0;
    // An operation with three writes faults on tries 1 to 3, runs clean on try 4 and gives 3. The
    // bound of 100 ends the loop for an operation that never runs clean.
    for (int nth = 1; nth <= 100; ++nth) {
        SCOPED_TRACE("fault at call " + std::to_string(nth));
        if (beforeEach) beforeEach();
        vfs.Arm(op, nth, action);
        const int result = operation();
        // Fired is read before Disarm, and the vfs is disarmed before the integrity check and
        // afterFault, so that neither of them meets the fault.
        const bool fired = vfs.Fired();
        vfs.Disarm();
        EXPECT_EQ("ok", Cli(DbPath(), "PRAGMA integrity_check"));
        if (!fired) {
            EXPECT_LE(0, result);
            return faults;
        }
        ++faults;
        afterFault(result);
    }
    ADD_FAILURE() << "the operation never ran without a fault";
    return faults;
}

}  // namespace kestrin_test
