/*
 * Boots the framework in a profile of its own and hands out stores, the core and raw database
 * connections from it, together with operations and accruals to feed them. The constructor has to
 * finish its "base" directory before a store is opened. Objects come from the host as smart
 * pointers that are empty when creation failed; the methods here test Get() before the first call
 * and end the program through Fail, so callers receive usable objects.
 */
#include "StoreRig.h"

#include <sys/stat.h>

#include "BenchFigures.h"
#include "auth_request_interface.h"
#include "cheque_item_interface.h"
#include "object_collection_interface.h"
#include "payment_item_interface.h"
#include "test_paths.h"
#include "transaction_interface.h"

namespace bench {

// The attributes are pasted in as they are, right behind the closing quote of TimeLimit: they must
// begin with a space, have their values escaped for XML, and use the declared windows-1251 for
// characters beyond ASCII. Limits of 10000 and 90 give RowLimit="10000" TimeLimit="90", then the
// attributes.
std::string StoreEnv(long rowLimit, int timeLimitDays, const std::string& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n<EnvVars Version=\"1.4\" "
           "RowLimit=\"" +
           std::to_string(rowLimit) + "\" TimeLimit=\"" + std::to_string(timeLimitDays) + "\"" + attributes + "/>";
}

CStoreRig::CStoreRig(long rowLimit, int timeLimitDays, const std::string& attributes)
{
    // A boot failure arrives as an exception; it is turned into the same message and exit code as
    // the other failures.
    try {
        m_host.reset(new test_support::CFrameworkHost(FRAMEWORK_LIBRARY, STORE_CONFIG,
                                                      StoreEnv(rowLimit, timeLimitDays, attributes)));
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    // The core makes this directory before it opens the store.
    const std::string base = m_host->Profile() / "base";
    // mkdir also fails when the directory exists, so this holds only for a fresh profile.
    if (mkdir(base.c_str(), 0777) != 0) Fail("cannot make " + base);
}

Store CStoreRig::Open(const char* name) const
{
    Store store = m_host->Create<loyalty::IDBClient>(name);
    if (!store.Get()) Fail(std::string("no store ") + name);
    // Init reports success as 0; any other value ends the program, so a store that did not open is
    // never measured.
    if (store->Init() != 0) Fail(std::string("Init of ") + name + " failed");
    return store;
}

Core CStoreRig::OpenCore() const
{
    Core core = m_host->Create<loyalty::IKestrin>("QOR");
    if (!core.Get()) Fail("no core QOR");
    if (core->Init() != 0) Fail("Init of the core failed");
    return core;
}

Provider CStoreRig::Raw() const
{
    Provider provider = m_host->Create<sqlite_objects::ISpecificDataProvider_V4>("QorDb");
    if (!provider.Get()) Fail("no QorDb");
    return provider;
}

void CStoreRig::Exec(const std::string& script) const
{
    // The script gets a connection of its own, so a transaction must begin and end within one
    // script.
    Provider provider = Raw();
    const int result = provider->Execute(script.c_str());
    if (result != 0) {
        // The provider may have no text for a code; "?" keeps a null pointer out of the string.
        const char* text = provider->GetErrorText(result);
        Fail(script.substr(0, 80) + "...: " + (text != nullptr ? text : "?"));
    }
}

Operation CStoreRig::MakeOperation(const std::string& id, const char* status, const std::string& chequeId) const
{
    ulmarsh::SI<loyalty::IAuthRequest> request = m_host->Create<loyalty::IAuthRequest>("AuthRequest");
    // The same request seen through its transaction interface: the identifier, time and place are
    // set through this one, the client, amount and cheque through request.
    ulmarsh::SI<loyalty::ITransaction> transaction(request.Get());
    Operation operation = m_host->Create<loyalty::IDbOperation>("DbOperation");
    if (!request.Get() || !transaction.Get() || !operation.Get()) Fail("cannot create an operation");
    transaction->SetID(id.c_str());
    // The time is fixed, as are the client and the goods: operations differ only in identifier,
    // status and cheque.
    transaction->SetDateTime("20260105093000");
    transaction->SetTerminal("T-01");
    transaction->SetLocation("Shop7");
    transaction->SetPartnerID(77);
    request->SetClientID("4000000000000002");
    request->SetClientIDType(3);
    request->SetAmount(129900);
    request->SetCurrency("643");
    static const char* const kProducts[] = {"4607001771234", "4607001775678", "4607001779012"};
    for (const char* product : kProducts) {
        ulmarsh::SI<loyalty::IChequeItem> item = m_host->Create<loyalty::IChequeItem>("ChequeItem");
        if (!item.Get()) Fail("cannot create a cheque item");
        item->SetProduct(product);
        item->SetQuantity(1.0);
        // Three items of 43300 add up to the request's amount of 129900; change one and the other
        // has to follow.
        item->SetAmount(43300);
        request->GetCheque()->Add(item.Get());
    }
    // Handing over the transaction interface passes the whole request, its cheque included.
    operation->SetRequest(transaction.Get());
    operation->SetOperType("AuthPoints(Accounting)");
    operation->SetStatus(status);
    operation->SetForceFlag(3);
    operation->SetChequeID(chequeId.c_str());
    return operation;
}

ulmarsh::SI<loyalty::IAuthRequest> MakeAccrual(const Core& core)
{
    ulmarsh::SI<loyalty::IAuthRequest> request;
    // The core's factories return bare pointers, unlike the host's Create, so Attach puts them in
    // the smart pointers' care.
    request.Attach(core->CreateAuthRequest());
    ulmarsh::SI<loyalty::IPaymentItem> payment;
    payment.Attach(core->CreatePaymentItem());
    if (!request.Get() || !payment.Get()) Fail("cannot create an accrual");
    ulmarsh::SI<loyalty::ITransaction>(request)->SetClientID("4000000000000002");
    ulmarsh::SI<loyalty::ITransaction>(request)->SetClientIDType(3);
    request->SetAmount(15000);
    request->SetCurrency("643");
    payment->SetPayMeans("C");
    payment->SetAmount(15000);
    // One payment of 15000 covers the request's whole amount. No identifier or date is set here,
    // unlike in MakeOperation.
    request->GetPayment()->Add(payment.Get());
    return request;
}

}  // namespace bench
