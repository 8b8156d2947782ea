// qor_kit_host: a cash-register program in miniature, for the end-to-end
// tests, the crash harness and the demo. It boots the framework through
// query_interface with the built-in configuration, creates the core "QOR" as
// "loyalty::IKestrin(1.11)" and runs the steps of its command line in order,
// printing one line per step.
//
//   qor_kit_host [--kill POINT:N] [--clock SECONDS] SETTINGS STEP...
//
// SETTINGS is the profile's settings directory, QOR_SYSCONFDIR/<profile>: its
// base name is the profile (env_vars.xml, <profile>.conf, kit_host.logconf
// and kit_host.xml are read from there). kit_host.xml has the form of
// tessik.xml: <QOR><Init Terminal=".." Location=".." PartnerID=".."
// KeyFilePath=".." CertFilePath=".." KeyPassword=".." ConnectionString=".."/>.
//
// Steps:
//   card:NUMBER      later accruals are for this card (default 4000001234567899)
//   prefix:PREFIX    the core's card mapper sends matching numbers as hash
//   accrue           AuthPoints, online or kept for upload (flags 0)
//   accrue-online    AuthPoints, online only (flags 2)
//   accrue-offline   AuthPoints kept offline (flags 1), until commit
//   commit           CommitOfflineOperations
//   flush            Flush
//   flush:whole      Flush again while a pass ends at its time limit (2): no
//                    committed row is left to the next background period
//   bkgnd:on|off     EnableBkgndFlush
//   wait-empty[:S]   wait up to S seconds (default 60) until nothing waits
//                    for upload; the exit status is 3 when something still did
//   rows             every stored operation, oldest first
//   wait-gone:PATH   wait up to a minute until nothing is at PATH (a log the
//                    core's archiver packs and removes); the exit status is
//                    3 when something still was
//   drain:N          N offline accruals, each committed at once, while a
//                    second thread flushes without pause until they are done;
//                    then one flush more
//   cheque:ID        later accruals and refunds belong to this cheque
//   refund           Refund of a cash purchase, online or kept for upload
//   redeem           AuthGift paid with points (online only)
//   direct           DirectPoints
//   issue-deal       IssueDeal of a coupon
//   cardholder       SetCardholder
//   reverse-online   Reverse (flags 0) of the last operation above
//   reverse-offline  Reverse (flags 1) of the last operation, until commit
//   cancel           CancelOfflineOperations
//   conditional-reverse:CONDITION  ConditionalReverse
//   close-cheque:ID  CloseCheque
//   clock:SECONDS    moves the process's wall clock by SECONDS (host_clock.h)
//
// Lines: "accrue ID: result R, stored STATUS" (and so for every step that
// writes or reverses one operation), "commit: result R", "cancel: result R",
// "conditional-reverse: result R", "close-cheque: result R",
// "flush: result R", "bkgnd on: result R", "queue: empty", "row ID: STATUS",
// "gone: PATH" or "still there: PATH".
// A failing result is followed by " (" + the core's text + ")". The exit
// status is 0 when every step ran, 2 on a usage or start-up error.
//
// --kill POINT:N kills the process with SIGKILL at the N-th pass of the kill
// point POINT (builds with kill points only). --clock SECONDS sets the
// process's wall clock SECONDS away from the real time before anything runs.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>

#include "application.h"
#include "common/xml_document.h"
#include "common/xml_file.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"
#include "card_mapper_interface.h"
#include "cardholder_request_interface.h"
#include "db_operation_interface.h"
#include "direct_request_interface.h"
#include "host_clock.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "kestrin_interface.h"
#include "object_collection_interface.h"
#include "payment_item_interface.h"
#include "refund_request_interface.h"
#include "refund_response_interface.h"
#include "smart_interface.h"
#include "transaction_interface.h"

namespace {

std::string g_killPoint;
long g_killAt = 0;
std::atomic<long> g_killHits{0};

}  // namespace

// The core's checkpoints call this (weak in the core); the host exports it.
extern "C" __attribute__((visibility("default"))) void qor_kill_point(const char* name)
{
    if (g_killAt > 0 && g_killPoint == name && ++g_killHits == g_killAt) {
        std::fflush(stdout);
        raise(SIGKILL);
    }
}

namespace {

using ulmarsh::SI;
using Core = SI<loyalty::IKestrin>;

// Statuses that still wait for the uploader.
const char kQueued[] = "Status IN ('Delayed','Authorized','NeedReverse')";

// The host's environment defaults: the built-in ones with shorter limits.
const char kEnvDefaults[] = R"xml(<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<EnvVars Version="1.4" BackgndFlushPeriod="600" FlushTimeout="30" ConnectTimeout="5" SendRecvTimeout="10" ConnectionString="" Location="" Terminal="" CertSubjectName="" CertIssuerName="" CertFilePath="" KeyFilePath="" KeyPassword="" ProxyHost="" ProxyPort="" ProxyUserId="" ProxyUserPass="" TimeLimit="90" RowLimit="10000" LPCRequestTimeout="0" MinCheckOnlinePeriod="60" MaxCheckOnlinePeriod="1800" PeriodStep="10" PythonMemoryLimit="8388608"/>
)xml";

int Usage()
{
    std::fprintf(stderr, "usage: qor_kit_host [--kill POINT:N] [--clock SECONDS] SETTINGS STEP...\n");
    return 2;
}

// The text after "name:" in step, or nullptr when step is not of that name.
const char* Argument(const std::string& step, const char* name)
{
    const size_t length = std::strlen(name);
    if (step.compare(0, length, name) != 0 || step.size() <= length || step[length] != ':') return nullptr;
    return step.c_str() + length + 1;
}

class CHost
{
public:
    explicit CHost(Core core) : m_core(std::move(core)) {}

    // Applies kit_host.xml's Init attributes as tessik does with tessik.xml:
    // the uploader works with what the host set, not with the configuration.
    void ApplySettings(const std::string& path)
    {
        // Judged through the door before it is read, as tessik reads its
        // own: root's or the host user's, written by no one else.
        CXmlDocument document;
        if (!LoadJudgedXmlFile(document, path, EntryName::UserSettings)) {
            // The door's refusal is said; a file it cannot open is passed
            // by, as ever.
            if (!document.Refusal().empty()) std::printf("settings: %s\n", document.Refusal().c_str());
            return;
        }
        const TiXmlElement* root = document.RootElement();
        const TiXmlElement* init = root != nullptr ? root->FirstChildElement("Init") : nullptr;
        if (init == nullptr) return;
        const auto text = [init](const char* name, int (loyalty::IKestrin::*set)(const char*),
                                 loyalty::IKestrin* core) {
            if (const char* value = init->Attribute(name)) (core->*set)(value);
        };
        loyalty::IKestrin* core = m_core.Get();
        text("Terminal", &loyalty::IKestrin::SetTerminal, core);
        text("Location", &loyalty::IKestrin::SetLocation, core);
        if (const char* value = init->Attribute("PartnerID")) core->SetPartnerID(std::atoll(value));
        text("KeyFilePath", &loyalty::IKestrin::SetKeyFilePath, core);
        text("CertFilePath", &loyalty::IKestrin::SetCertFilePath, core);
        text("KeyPassword", &loyalty::IKestrin::SetKeyPassword, core);
        text("ConnectionString", &loyalty::IKestrin::SetConnectionString, core);
    }

    // Runs one step; false for a step it does not know or a bad argument.
    bool Run(const std::string& step)
    {
        if (const char* number = Argument(step, "card")) {
            m_card = number;
        } else if (const char* prefix = Argument(step, "prefix")) {
            SI<loyalty::ICardMapper> mapper(m_core);
            if (mapper.Get() == nullptr) return Say("prefix: no card mapper"), false;
            Say("prefix " + std::string(prefix) + ": result " + Result(mapper->AddPrefix(prefix)));
        } else if (step == "accrue" || step == "accrue-online" || step == "accrue-offline") {
            Accrue(step, step == "accrue" ? 0 : step == "accrue-online" ? 2 : 1);
        } else if (step == "commit") {
            Say("commit: result " + Result(m_core->CommitOfflineOperations()));
        } else if (step == "flush") {
            Say("flush: result " + Result(m_core->Flush()));
        } else if (step == "flush:whole") {
            Say("flush: result " + Result(FlushWhole()));
        } else if (step == "bkgnd:on" || step == "bkgnd:off") {
            const bool on = step == "bkgnd:on";
            Say(std::string("bkgnd ") + (on ? "on" : "off") + ": result " +
                Result(m_core->EnableBkgndFlush(on ? 1 : 0)));
        } else if (step == "wait-empty" || Argument(step, "wait-empty") != nullptr) {
            const char* limit = Argument(step, "wait-empty");
            return WaitEmpty(limit != nullptr ? std::atoi(limit) : 60);
        } else if (const char* count = Argument(step, "drain")) {
            const int accruals = std::atoi(count);
            if (accruals <= 0) return false;
            Drain(accruals);
        } else if (const auto road = kRoads.find(step); road != kRoads.end()) {
            (this->*road->second)(step);
        } else if (const char* cheque = Argument(step, "cheque")) {
            m_cheque = cheque;
        } else if (step == "cancel") {
            Say("cancel: result " + Result(m_core->CancelOfflineOperations()));
        } else if (const char* condition = Argument(step, "conditional-reverse")) {
            Say("conditional-reverse: result " + Result(m_core->ConditionalReverse(condition)));
        } else if (const char* cheque = Argument(step, "close-cheque")) {
            Say("close-cheque: result " + Result(m_core->CloseCheque(cheque)));
        } else if (step == "rows") {
            for (const auto& row : Rows("1")) Say("row " + std::string(row->GetID()) + ": " + row->GetStatus());
        } else if (const char* path = Argument(step, "wait-gone")) {
            WaitGone(path);
        } else if (const char* seconds = Argument(step, "clock")) {
            ShiftHostClock(std::atoll(seconds));
            Say("clock: " + std::string(seconds));
        } else {
            return false;
        }
        return true;
    }

    // Whether a wait ended with operations still waiting for upload.
    bool Unfinished() const { return m_unfinished; }

private:
    static void Say(const std::string& line)
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // The result, and the core's text for a failure.
    std::string Result(int result)
    {
        std::string text = std::to_string(result);
        if (result < 0) {
            const char* message = m_core->GetErrorMessage(result);
            text += std::string(" (") + (message != nullptr ? message : "") + ")";
        }
        return text;
    }

    static std::string Text(const char* text) { return text != nullptr ? text : ""; }

    template <class I>
    static SI<I> Adopt(I* created)
    {
        SI<I> object;
        object.Attach(created);
        return object;
    }

    // A purchase of 150.00 roubles paid with pay means, which earns points
    // when paid in cash ("C") and spends them when paid with points ("P").
    SI<loyalty::IAuthRequest> Purchase(const char* payMeans)
    {
        const auto request = Adopt(m_core->CreateAuthRequest());
        request->SetAmount(15000);
        request->SetCurrency("643");
        Pay(request->GetPayment(), payMeans, 15000);
        return request;
    }

    void Pay(ulmarsh::IObjectCollection* payments, const char* payMeans, long long amount)
    {
        const auto payment = Adopt(m_core->CreatePaymentItem());
        payment->SetPayMeans(payMeans);
        payment->SetAmount(amount);
        payments->Add(payment.Get());
    }

    void Accrue(const std::string& step, int flags)
    {
        const auto request = Purchase("C");
        Write(step, request, flags == 1, [&] {
            return m_core->AuthPoints(request, Adopt(m_core->CreateAuthResponse()), flags, m_cheque.c_str());
        });
    }

    // The other writing roads, each with a request of its kind for the card.
    void Refund(const std::string& step)
    {
        const auto request = Adopt(m_core->CreateRefundRequest());
        // The purchase refunded: the last operation, else one of an earlier day.
        request->SetOrigID(m_last.id.empty() ? "ORIGINAL1" : m_last.id.c_str());
        request->SetOrigTerminal(m_core->GetTerminal());
        request->SetOrigLocation(m_core->GetLocation());
        request->SetOrigPartnerID(m_core->GetPartnerID());
        request->SetAmount(500);
        request->SetCurrency("643");
        Pay(request->GetPayment(), "C", 500);
        Write(step, request, false,
              [&] { return m_core->Refund(request, Adopt(m_core->CreateRefundResponse()), 0, m_cheque.c_str()); });
    }

    void Redeem(const std::string& step)
    {
        const auto request = Purchase("P");
        Write(step, request, false, [&] { return m_core->AuthGift(request, Adopt(m_core->CreateAuthResponse())); });
    }

    void Direct(const std::string& step)
    {
        const auto request = Adopt(m_core->CreateDirectRequest());
        request->SetAmount(1000);
        Write(step, request, false, [&] { return m_core->DirectPoints(request, Adopt(m_core->CreateAuthResponse())); });
    }

    void IssueDeal(const std::string& step)
    {
        const auto request = Adopt(m_core->CreateIssueDealRequest());
        request->GetDeal()->SetTypeId("COUPON1");
        Write(step, request, false,
              [&] { return m_core->IssueDeal(request, Adopt(m_core->CreateIssueDealResponse())); });
    }

    void Cardholder(const std::string& step)
    {
        const auto request = Adopt(m_core->CreateCardholderRequest());
        Write(step, request, false,
              [&] { return m_core->SetCardholder(request, Adopt(m_core->CreateAuthResponse())); });
    }

    // A reversal of the last operation, by its identifier and date-time, as
    // the register noted them.
    void ReverseLast(const std::string& step)
    {
        const int flags = step == "reverse-online" ? 0 : 1;
        const auto transaction = Adopt(m_core->CreateTransaction());
        transaction->SetID(m_last.id.c_str());
        transaction->SetDateTime(m_last.dateTime.c_str());
        transaction->SetClientID(m_card.c_str());
        transaction->SetClientIDType(5);
        const int result = m_core->Reverse(transaction, flags);
        Report(step, m_last.id, result, flags == 1);
    }

    // Runs the call of one operation for the card and prints its line. The
    // register notes the identifier and date-time before the call, as it
    // would to find the operation again after a crash.
    template <class Call>
    void Write(const std::string& step, ulmarsh::Interface* request, bool kept, Call&& call)
    {
        const SI<loyalty::ITransaction> transaction(request);
        transaction->SetClientID(m_card.c_str());
        transaction->SetClientIDType(5);  // the card number (pan)
        m_last = {Text(transaction->GetID()), Text(transaction->GetDateTime())};
        const int result = call();
        Report(step, m_last.id, result, kept);
    }

    void Report(const std::string& step, const std::string& id, int result, bool kept)
    {
        std::string stored = "kept offline";
        if (!kept) {
            const auto rows = Rows("ID='" + id + "'");
            stored = rows.size() == 1 ? rows.front()->GetStatus() : "-";
        }
        Say(step + " " + id + ": result " + Result(result) + ", stored " + stored);
    }

    // Commits race the uploads: the host's flushes and the background pass.
    void Drain(int accruals)
    {
        std::atomic<bool> done{false};
        std::thread flusher([this, &done] {
            while (!done) {
                const int result = m_core->Flush();
                if (result < 0) Say("flush: result " + std::to_string(result));
            }
        });
        for (int i = 0; i < accruals; ++i) {
            Accrue("accrue-offline", 1);
            Say("commit: result " + Result(m_core->CommitOfflineOperations()));
        }
        done = true;
        flusher.join();
        // The flusher's last pass may have chosen its rows before the last
        // commit: a whole flush after it.
        const int result = FlushWhole();
        if (result != 0) Say("flush: result " + Result(result));
    }

    // Flushes until a pass is not cut short by its time limit (2: the rest
    // waits for the next background period, or its wait for a running pass
    // ran out), at most 60 passes; the last pass's result.
    int FlushWhole()
    {
        int result = 2;
        for (int pass = 0; pass < 60 && result == 2; ++pass) result = m_core->Flush();
        return result;
    }

    std::vector<SI<loyalty::IDbOperation>> Rows(const std::string& condition)
    {
        const auto found = Adopt(m_core->CreateCollection());
        std::vector<SI<loyalty::IDbOperation>> rows;
        const int result = m_core->SelectOperations(condition.c_str(), found);
        if (result != 0) {
            Say("select: result " + Result(result));
            return rows;
        }
        for (int i = 0; i < found->GetCount(); ++i) rows.emplace_back(found->GetAt(i));
        return rows;
    }

    void WaitGone(const std::string& path)
    {
        for (int waited = 0; access(path.c_str(), F_OK) == 0; waited += 100) {
            if (waited >= 60 * 1000) {
                Say("still there: " + path);
                m_unfinished = true;
                return;
            }
            usleep(100 * 1000);
        }
        Say("gone: " + path);
    }

    bool WaitEmpty(int seconds)
    {
        for (int waited = 0;; waited += 100) {
            const size_t left = Rows(kQueued).size();
            if (left == 0) return Say("queue: empty"), true;
            if (waited >= seconds * 1000) {
                Say("queue: " + std::to_string(left) + " left");
                m_unfinished = true;
                return true;
            }
            usleep(100 * 1000);
        }
    }

    // The steps of the writing roads other than the accrual.
    static inline const std::map<std::string, void (CHost::*)(const std::string&)> kRoads{
        {"refund", &CHost::Refund},
        {"redeem", &CHost::Redeem},
        {"direct", &CHost::Direct},
        {"issue-deal", &CHost::IssueDeal},
        {"cardholder", &CHost::Cardholder},
        {"reverse-online", &CHost::ReverseLast},
        {"reverse-offline", &CHost::ReverseLast}};

    struct CNoted
    {
        std::string id;
        std::string dateTime;
    };

    Core m_core;
    bool m_unfinished = false;
    std::string m_card = "4000001234567899";
    std::string m_cheque;
    CNoted m_last;  // the last operation written
};

// The profile of a settings directory: its base name, which must lie in
// QOR_SYSCONFDIR, the only place the framework reads settings from.
bool ProfileOf(std::string directory, std::string& profile)
{
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    const size_t slash = directory.rfind('/');
    profile = slash == std::string::npos ? directory : directory.substr(slash + 1);
    char* real = realpath(directory.c_str(), nullptr);
    char* expected = realpath((std::string(QOR_SYSCONFDIR) + "/" + profile).c_str(), nullptr);
    const bool same = real != nullptr && expected != nullptr && std::strcmp(real, expected) == 0;
    std::free(real);
    std::free(expected);
    return same && !profile.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (std::strcmp(argv[first], "--clock") == 0) {
            ShiftHostClock(std::atoll(argv[first + 1]));
            continue;
        }
        if (std::strcmp(argv[first], "--kill") != 0) return Usage();
        const std::string kill = argv[first + 1];
        const size_t colon = kill.rfind(':');
        if (colon == std::string::npos) return Usage();
        g_killPoint = kill.substr(0, colon);
        g_killAt = std::atol(kill.c_str() + colon + 1);
    }
    if (argc - first < 1) return Usage();
    std::string profile;
    if (!ProfileOf(argv[first], profile)) {
        std::fprintf(stderr, "qor_kit_host: %s is not a directory of %s\n", argv[first], QOR_SYSCONFDIR);
        return 2;
    }

    ulmarsh::CWYRApplication application(profile.c_str(), "kit_host");
    const int booted = application.Init(szDefaultAppConfig, kEnvDefaults);
    if (booted != 0) {
        std::printf("framework: result %d\n", booted);
        return 2;
    }
    int status = 0;
    {
        Core core;
        core.Attach(static_cast<loyalty::IKestrin*>(application.CreateObject("QOR", loyalty::IKestrin::IID)));
        if (core.Get() == nullptr) {
            std::printf("core: not created\n");
            application.Shutdown();
            return 2;
        }
        CHost host(core);
        host.ApplySettings(std::string(argv[first]) + "/kit_host.xml");
        const int init = core->Init();
        std::printf("init: result %d\n", init);
        std::fflush(stdout);
        if (init < 0) {
            status = 2;
        } else {
            for (int i = first + 1; i < argc && status == 0; ++i)
                if (!host.Run(argv[i])) {
                    std::fprintf(stderr, "qor_kit_host: unknown step %s\n", argv[i]);
                    status = 2;
                }
            if (status == 0 && host.Unfinished()) status = 3;
            core->UnInit();
        }
    }
    application.Shutdown();
    return status;
}
