// An example cash-register program against the installed kit, in the order
// a host calls it: CreateQorEx, the terminal's settings and key, Init, an
// echo of the centre, one accrual sent online, Flush (the stored operations'
// upload), UnInit, DeleteQor. Prints each call's result with its text
// ("Init: 0 (...)"; the echo as "Echo (SOAP, ConnectionString <address>)"),
// and the detail of a failure where the core has one;
// exits 0 when every call succeeded, else 1 (2 for a wrong command line or
// password file).
//
//   qor_install_host KEY_FILE PASSWORD_FILE [TERMINAL]
//
// KEY_FILE: the terminal's PKCS#12 file; PASSWORD_FILE: a file holding its
// password alone, the register user's and 0600 or 0400: one that group or
// others may read is refused. TERMINAL of the partner 1's location "shop"
// ("1" by default). The centre's address comes from env_vars.xml, which
// every register user of the machine reads and which therefore holds no
// password: the key's is set here (SetKeyFilePath, SetKeyPassword).
#include <qor/auth_request_interface.h>
#include <qor/auth_response_interface.h>
#include <qor/kestrin_interface.h>
#include <qor/linqor.h>
#include <qor/payment_item_interface.h>
#include <qor/smart_interface.h>
#include <qor/transaction_interface.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// An object the core created, with the one reference it gave.
template <class I>
ulmarsh::SI<I> Adopt(I* created)
{
    ulmarsh::SI<I> object;
    object.Attach(created);
    return object;
}

// The password in path, without its line end; false, having said why on
// standard error, when the file cannot be read or group or others may read
// it (whoever reads it may use the terminal's key).
bool ReadPassword(const char* path, std::string& password)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "qor_install_host: %s: %s\n", path, std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr,
                     "qor_install_host: %s: refused: group or others may read it (mode 0%o); it must be a file "
                     "of the register user's, mode 0600 or 0400\n",
                     path, static_cast<unsigned>(info.st_mode & 07777));
        ::close(fd);
        return false;
    }
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) password.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    return n == 0;
}

// Prints "name: result (text)", with ": detail" when the core has the
// detail of its last failure; whether the result is no failure.
bool Report(loyalty::IKestrin* core, const char* name, int result)
{
    const std::string text = core->GetErrorMessage(result);
    const char* detail = core->GetLastErrorMessage(result);
    if (detail != nullptr && *detail != '\0')
        std::printf("%s: %d (%s: %s)\n", name, result, text.c_str(), detail);
    else
        std::printf("%s: %d (%s)\n", name, result, text.c_str());
    return result >= 0;
}

// A purchase of 150.00 roubles paid in cash, which earns points, for a
// card, sent to the centre at once.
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
    return core->AuthPoints(request.Get(), Adopt(core->CreateAuthResponse()).Get(), 0, "");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: qor_install_host KEY_FILE PASSWORD_FILE [TERMINAL]\n");
        return 2;
    }
    std::string password;
    if (!ReadPassword(argv[2], password)) return 2;
    // NULL: liblinqor said why on standard error.
    ulmarsh::Interface* qor = CreateQorEx(loyalty::IKestrin::IID);
    if (qor == nullptr) return 1;
    auto* core = static_cast<loyalty::IKestrin*>(qor);
    std::printf("QOR version: %s\n", core->GetVersion());

    core->SetPartnerID(1);
    core->SetLocation("shop");
    core->SetTerminal(argc > 3 ? argv[3] : "1");
    core->SetKeyFilePath(argv[1]);
    core->SetKeyPassword(password.c_str());
    bool worked = Report(core, "Init", core->Init());
    if (worked) {
        // The SOAP echo of the centre at ConnectionString, not tessik's light
        // echo to EchoURL: the line says which.
        const char* address = core->GetConnectionString();
        const std::string echo = std::string("Echo (SOAP, ConnectionString ") + (address ? address : "") + ")";
        worked = Report(core, echo.c_str(), core->Echo()) && worked;
        worked = Report(core, "AuthPoints", Accrue(core)) && worked;
        worked = Report(core, "Flush", core->Flush()) && worked;
        worked = Report(core, "UnInit", core->UnInit()) && worked;
    }
    DeleteQor(qor);
    return worked ? 0 : 1;
}
