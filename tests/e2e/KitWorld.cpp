/*
 * Runs the kit host as a separate process against a test centre inside the test process, and
 * reports what each side saw. SetUp starts the centre first, because the settings written next
 * must name its port. Host then forks the program, waits for it and returns its exit status and
 * output, while Sent and Batches read the calls the centre recorded. The profile name ties these
 * together: it names the settings directory and the host's data directory. CCoreLogSettings stands
 * apart and swaps a shared log settings file for as long as it lives.
 */
#include "KitWorld.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <type_traits>

#include "TestCerts.h"
#include "support/SettingsClaim.h"
#include "support/SettingsFile.h"
#include "qor_paths.h"
#include "test_paths.h"

namespace e2e_test {

namespace {

using qor_centre::ns1__TransactionData;

// The terminal the host's settings name.
const char kPartnerID[] = "1";
// These names go into the host's settings and also form the path in TerminalDirectory, so both
// uses must stay in step.
const char kLocation[] = "shop1";
const char kTerminal[] = "7";

SentTransaction Describe(const std::string& operation, const ns1__TransactionData* transaction)
{
    SentTransaction sent{operation, "", "", 0, ""};
    // Without a transaction the entry still carries the operation name, so the call is not lost
    // from the list.
    if (transaction == nullptr) return sent;
    sent.id = transaction->id != nullptr ? transaction->id : "";
    sent.dateTime = transaction->dateTime != nullptr ? transaction->dateTime : "";
    sent.clientIdKind = transaction->__union_TransactionData;
    // Every variant of the union is a pointer to the text.
    char** text = transaction->union_TransactionData.pan;
    if (text != nullptr && *text != nullptr) sent.clientId = *text;
    return sent;
}

// The transaction of a batch item, whichever request it carries.
const ns1__TransactionData* BatchTransaction(const qor_centre::ns1__BatchRequestItem& item)
{
    const auto& request = item.union_BatchRequestItem;
    // The tag tells which member of the union is set, and only that one may be read. Other kinds
    // give null, which Describe turns into an entry with empty fields.
    switch (item.__union_BatchRequestItem) {
        case SOAP_UNION_qor_centre__ns1__union_BatchRequestItem_authData:
            return request.authData->transaction;
        case SOAP_UNION_qor_centre__ns1__union_BatchRequestItem_refundData:
            return request.refundData->transaction;
        case SOAP_UNION_qor_centre__ns1__union_BatchRequestItem_setCardHolder:
            return request.setCardHolder->transaction;
        default:
            return nullptr;
    }
}

}  // namespace

// Finds the first line that begins with the prefix and returns it without its line break. The
// search start only ever moves to the beginning of a line, so a match in the middle of one does
// not count. A last line without a break ends at the end of the output.
std::string HostRun::Line(const std::string& prefix) const
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (output.compare(start, prefix.size(), prefix) == 0) return output.substr(start, end - start);
        start = end + 1;
    }
    return "";
}

void KitWorld::SetUp()
{
    test_support::ExpectSettingsClaim();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    profile = std::string("e2e_") + info->test_suite_name() + "_" + info->name();
    // Names of parameterised tests contain slashes, which would split the directory name. The cast
    // matters because isalnum is undefined for negative char values.
    for (char& c : profile)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    settings = std::string(QOR_SYSCONFDIR) + "/" + profile;
    StartCentre();
    // Ends SetUp before any settings are written for a port nobody listens on.
    ASSERT_NE(0, port) << centre->Error();
    WriteSettings(port, Limits());
}

void KitWorld::TearDown()
{
    centre.reset();
    // With an error code remove_all does not throw, so a failed cleanup does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(settings, ignored);
}

void KitWorld::WriteSettings(int centrePort, const Limits& limits) const
{
    // Must come first, since a stream opened in a missing directory would fail without a word.
    // Each stream below is a temporary that closes at the end of its statement, so the files are
    // complete before a host starts.
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/" + profile + ".conf") << "VAR=" << var.Path() << "\n";
    const std::string endpoint = "https://127.0.0.1:" + std::to_string(centrePort) + "/";
    std::ofstream(settings + "/env_vars.xml")
        << "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<EnvVars Version=\"1.4\""
        << " EchoURL=\"" << endpoint << "ping.html\" ConnectTimeout=\"" << limits.connect << "\" SendRecvTimeout=\""
        << limits.sendRecv << "\" FlushTimeout=\"" << limits.flush
        << "\" BackgndFlushPeriod=\"600\" PythonMemoryLimit=\"8388608\"/>\n";
    // The host's connection settings, as a cash register sets them.
    const std::string hostSettings = settings + "/kit_host.xml";
    std::ofstream(hostSettings) << "<QOR><Init Terminal=\"" << kTerminal << "\" Location=\"" << kLocation
                                << "\" PartnerID=\"" << kPartnerID << "\" KeyFilePath=\""
                                << qor_test::CertFile("client.p12") << "\" KeyPassword=\"" << qor_test::CertPassword()
                                << "\" ConnectionString=\"" << endpoint << "\"/></QOR>\n";
    // The file holds the key password, so it is left readable and writable by its owner alone.
    // This has to follow the write, which creates the file.
    std::filesystem::permissions(hostSettings,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(settings + "/kit_host.logconf")
        << "log4cplus.rootLogger=DBG, FILE\n"
           "log4cplus.appender.FILE=log4cplus::FileAppender\n"
           "log4cplus.appender.FILE.File=${ProfilePath}log/kit_host.log\n"
           "log4cplus.appender.FILE.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.FILE.layout.ConversionPattern=%D{%H:%M:%S.%q} %t %-5p %c %m%n\n";
}

// The order is fixed: the before words, the host program, its options, the settings directory,
// then the steps. With one step, pay, and nothing else set, the list is the host program, the
// directory and pay. If before is given, its first word is the program that runs, with the host as
// its argument.
std::vector<std::string> KitWorld::Arguments(const std::vector<std::string>& steps, const std::string& kill,
                                             const std::vector<std::string>& before) const
{
    std::vector<std::string> arguments = before;
    arguments.push_back(QOR_KIT_HOST);
    if (!kill.empty()) arguments.insert(arguments.end(), {"--kill", kill});
    if (clockShift != 0) arguments.insert(arguments.end(), {"--clock", std::to_string(clockShift)});
    arguments.push_back(settings);
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    return arguments;
}

pid_t KitWorld::StartHost(const std::vector<std::string>& steps, const std::string& output, const std::string& kill,
                          const std::vector<std::string>& before) const
{
    const std::vector<std::string> arguments = Arguments(steps, kill, before);
    // These pointers lead into the strings of arguments, which must live until execv. Everything
    // is prepared before the fork, leaving the child only system calls to make.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (out < 0) _exit(127);
        // Only standard output goes to the file; standard error stays that of the test.
        dup2(out, 1);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and the buffered
        // output that the child copied from the test process.
        _exit(127);
    }
    return pid;
}

HostRun KitWorld::Host(const std::vector<std::string>& steps, const std::string& kill,
                       const std::vector<std::string>& before) const
{
    const std::string output = scratch / "host.out";
    const pid_t pid = StartHost(steps, output, kill, before);
    // A failed fork returns this as it stands, with -1, the same status as a host ended by a
    // signal.
    HostRun run{-1, ""};
    if (pid < 0) return run;
    int status = 0;
    // A hung host is ended, so the test fails instead of blocking the run;
    // generously, within the test's own limit: a sanitised host on a loaded
    // machine takes over a minute to drain.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    // With WNOHANG waitpid returns 0 while the host still runs, so the loop polls every 20
    // milliseconds.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        // The second waitpid blocks until the killed process is gone, so it leaves no zombie and
        // status is valid below. The leading colons are needed because the parameter named kill
        // hides the function.
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = test_support::ReadFile(output);
    return run;
}

void KitWorld::StopCentre()
{
    centre.reset();
}

void KitWorld::StartCentre()
{
    centre = std::make_unique<qor_test::TestCentre>(
        qor_test::TestCentre::Certificates{qor_test::CertFile("server.pem"), "", qor_test::CertFile("ca.pem")});
    // Asks for the port in use before, so a centre stopped by StopCentre comes back where the
    // settings already written point. On failure port keeps its old value.
    if (centre->Start(port)) port = centre->Port();
}

std::vector<SentTransaction> KitWorld::Sent() const
{
    std::vector<SentTransaction> sent;
    if (centre == nullptr) return sent;
    for (const qor_test::CentreCall& call : centre->Calls()) {
        // A batch gives one entry for each item instead of one for the call, so a transaction sent
        // in a batch can be found like one sent alone.
        if (call.operation == "batchLoad") {
            const auto* request = std::get<const qor_centre::ns1__BatchRequestData*>(call.request);
            if (request == nullptr || request->sequence == nullptr) continue;
            for (int i = 0; i < request->sequence->__sizeitem; ++i) {
                sent.push_back(Describe(call.operation, BatchTransaction(*request->sequence->item[i])));
            }
            continue;
        }
        // The lambda is compiled for every type in the variant, and if constexpr drops the
        // branches that do not fit: a plain string, for instance, has no transaction member.
        // Strings and batch requests add nothing here.
        std::visit(
            [&](const auto& request) {
                using Request = std::decay_t<decltype(request)>;
                if constexpr (std::is_same_v<Request, const ns1__TransactionData*>) {
                    sent.push_back(Describe(call.operation, request));  // a reversal
                } else if constexpr (!std::is_same_v<Request, std::string> &&
                                     !std::is_same_v<Request, const qor_centre::ns1__BatchRequestData*>) {
                    // A null request is still listed, with empty fields.
                    sent.push_back(Describe(call.operation, request != nullptr ? request->transaction : nullptr));
                }
            },
            call.request);
    }
    return sent;
}

std::vector<SentTransaction> KitWorld::Sent(const std::string& operation) const
{
    std::vector<SentTransaction> found;
    for (const SentTransaction& sent : Sent())
        if (sent.operation == operation) found.push_back(sent);
    return found;
}

// Counts calls and not items: a batch of three adds 1 here and three entries to Sent.
int KitWorld::Batches() const
{
    int count = 0;
    if (centre != nullptr)
        for (const qor_test::CentreCall& call : centre->Calls()) count += call.operation == "batchLoad";
    return count;
}

// Takes what stands between the first blank and the first colon. In "auth 123: ok" they are at 4
// and 8, so three characters from 5 give 123. If either is missing, or the colon comes first, the
// result is empty.
std::string KitWorld::IdOf(const std::string& line)
{
    const size_t blank = line.find(' ');
    const size_t colon = line.find(':');
    if (blank == std::string::npos || colon == std::string::npos || colon < blank) return "";
    return line.substr(blank + 1, colon - blank - 1);
}

std::string KitWorld::TerminalDirectory() const
{
    return var / ("lib/" + profile + "/" + kPartnerID + "/" + kLocation + "/" + kTerminal);
}

std::string KitWorld::StorePath() const
{
    return TerminalDirectory() + "/base/qor.db3";
}

namespace {

// This path lies outside the test's own profile directory, so TearDown does not remove it and the
// class below has to put it back.
const std::string kCoreLogSettings = std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf";

}  // namespace

CCoreLogSettings::CCoreLogSettings(const std::string& text) : m_had(std::filesystem::exists(kCoreLogSettings))
{
    // The old text must be read before Write replaces it, as the destructor has no other copy.
    if (m_had) m_before = test_support::ReadFile(kCoreLogSettings);
    std::filesystem::create_directories(std::string(QOR_SYSCONFDIR) + "/qor");
    Write(text);
}

CCoreLogSettings::~CCoreLogSettings()
{
    // A file that was there gets its text back, with mode 0644 whatever it had before; one that
    // was not is removed.
    if (m_had)
        ReplaceFileAtomically(kCoreLogSettings, m_before, 0644);
    else
        std::filesystem::remove(kCoreLogSettings);
}

bool CCoreLogSettings::Write(const std::string& text)
{
    // The constructor ignores the returned value, so the member keeps the outcome of the latest
    // write.
    m_written = ReplaceFileAtomically(kCoreLogSettings, text, 0644);
    return m_written;
}

}  // namespace e2e_test
