// An example cash-register program against the installed kit, in the order
// a host calls it: CreateQorEx, the terminal's settings and Init, one
// operation (points for a cash purchase, stored to be sent later), UnInit,
// DeleteQor. Prints each call's result; exits 0 when every call succeeded,
// else 1.
//
//   qor_install_host [TERMINAL]
//
// TERMINAL of the partner 1's location "shop" ("1" by default). The
// centre's address and key come from env_vars.xml; a register that shares
// the machine with others sets them here instead (SetConnectionString,
// SetKeyFilePath, SetKeyPassword), so that no password lies in a file every
// register user reads.
#include <qor/auth_request_interface.h>
#include <qor/auth_response_interface.h>
#include <qor/kestrin_interface.h>
#include <qor/linqor.h>
#include <qor/payment_item_interface.h>
#include <qor/smart_interface.h>
#include <qor/transaction_interface.h>

#include <cstdio>

namespace {

// An object the core created, with the one reference it gave.
template <class I>
ulmarsh::SI<I> Adopt(I* created)
{
    ulmarsh::SI<I> object;
    object.Attach(created);
    return object;
}

// A purchase of 150.00 roubles paid in cash, which earns points, for a card.
int Accrue(loyalty::IKestrin* core)
{
    const auto request = Adopt(core->CreateAuthRequest());
    request->SetAmount(15000);
    request->SetCurrency("643");
    const auto payment = Adopt(core->CreatePaymentItem());
    payment->SetPayMeans("C");
    payment->SetAmount(15000);
    request->GetPayment()->Add(payment.Get());
    const ulmarsh::SI<loyalty::ITransaction> transaction(request.Get());
    transaction->SetClientID("4000001234567899");
    transaction->SetClientIDType(5);  // a card number
    // Mode 3: kept offline and committed at once, sent by the uploader.
    return core->AuthPoints(request.Get(), Adopt(core->CreateAuthResponse()).Get(), 3, "");
}

}  // namespace

int main(int argc, char** argv)
{
    // NULL: liblinqor said why on standard error.
    ulmarsh::Interface* qor = CreateQorEx(loyalty::IKestrin::IID);
    if (qor == nullptr) return 1;
    auto* core = static_cast<loyalty::IKestrin*>(qor);
    std::printf("QOR version: %s\n", core->GetVersion());

    core->SetPartnerID(1);
    core->SetLocation("shop");
    core->SetTerminal(argc > 1 ? argv[1] : "1");
    const int init = core->Init();
    std::printf("Init: %d\n", init);
    int accrued = -1, uninit = -1;
    if (init >= 0) {
        accrued = Accrue(core);
        std::printf("AuthPoints: %d\n", accrued);
        uninit = core->UnInit();
        std::printf("UnInit: %d\n", uninit);
    }
    DeleteQor(qor);
    return init >= 0 && accrued >= 0 && uninit >= 0 ? 0 : 1;
}
