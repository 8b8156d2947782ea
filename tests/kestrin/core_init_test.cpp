// Init and UnInit of the core: the per-terminal profile, the object's name,
// the lock, logging, the client-software extension, and what each failure
// leaves behind, read from the steps' " - ok" lines.
#include <log4cplus/logger.h>
#include <fcntl.h>
#include <log4cplus/loggingmacros.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTest.h"
#include "common/repair_command.h"
#include "common/user_name.h"
#include "test_paths.h"
#include "TestCerts.h"
#include "support/SettingsFile.h"
#include "common/foreign_entry.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/logging/walked_log_directory.h"
#include "extension_interface.h"
#include "log_levels.h"
#include "morvane_interface.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "object_mgr_interface.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/DateTimeText.h"
#include "support/ProcessState.h"
#include "support/RootsAside.h"
#include "support/SqliteCli.h"
#include "support/TempDir.h"
#include "support/TestSecrets.h"

namespace kestrin_test {
namespace {

using ulmarsh::SI;
using StepList = std::vector<std::string>;

StepList Join(StepList first, const StepList& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bool IsDirectoryOfMode(const std::string& path, mode_t mode)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 07777) == mode;
}

// The directories above a terminal's: the kit's user's (root's at a site),
// and no other user may make anything in them.
bool IsSharedDirectory(const std::string& path)
{
    return IsDirectoryOfMode(path, 0755);
}

// A terminal's directory and those below it are its user's alone.
bool IsPrivateDirectory(const std::string& path)
{
    return IsDirectoryOfMode(path, 0700);
}

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// "644": the permission bits as the kit's lines give them, after a "0".
std::string OctalMode(const struct stat& info)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
    return mode;
}

// The terminal's directories an earlier kit made open to all.
const char* const kTerminalDirectories[] = {"", "base", "log"};

// The client object "Morvane" created under core, found among the
// factory's objects.
SI<loyalty::IMorvane> ClientOf(ulmarsh::IFactory* factory, loyalty::IKestrin* core)
{
    SI<ulmarsh::IObjectMgr> objects(factory);
    SI<ulmarsh::IObject> coreObject(core);
    for (long long id = 1; id < 100000; ++id) {
        ulmarsh::IObject* object = objects->FindObjectById(&id);
        ulmarsh::IObject* parent = object != nullptr ? object->GetParent() : nullptr;
        if (parent != nullptr && *parent->GetId() == *coreObject->GetId() &&
            std::string(object->GetConfigName()) == "Morvane")
            return SI<loyalty::IMorvane>(object);
    }
    return SI<loyalty::IMorvane>();
}

class CoreInit : public CoreTest
{
protected:
    // A first Init and UnInit of core, run by root under a profile root
    // others cannot write, as at a site; then the terminal's directories
    // opened to all, as an earlier kit made them: the core's terminal, at
    // terminal (its directory, ending in "/") when its location is not the
    // default one.
    void MakeSharedTerminal(const Core& core, std::string terminal = {})
    {
        if (terminal.empty()) terminal = TerminalDir();
        ASSERT_EQ(0, chmod(m_host->Profile().Path().c_str(), 0755));
        ASSERT_TRUE(core.Get());
        ASSERT_EQ(0, core->Init()) << log.All();
        ASSERT_EQ(0, core->UnInit());
        for (const char* directory : kTerminalDirectories) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 01777));
    }

    // A start of core that succeeds, then its UnInit: what it wrote to
    // standard error (its WAR lines) in *printed.
    void StartAndUndo(const Core& core, std::string* printed)
    {
        test_support::CCapturedStderr stderrText;
        ASSERT_EQ(0, core->Init()) << log.All();
        *printed = stderrText.Take();
        ASSERT_EQ(0, core->UnInit());
    }

    // A second core of the default terminal in a process of its own (lockf
    // locks are not inherited), forked before this process's Init starts
    // threads of its own: a child forked beside them could find a lock of the
    // C library (the time zone's, say) held for good.
    class CSecondInit
    {
    public:
        explicit CSecondInit(CoreInit& test)
        {
            if (pipe(m_go) != 0 || pipe(m_report) != 0) return;
            m_child = fork();
            if (m_child != 0) {
                Close(m_go[0]);
                Close(m_report[1]);
                return;
            }
            Close(m_go[1]);
            Close(m_report[0]);
            char go = 0;
            if (read(m_go[0], &go, 1) != 1) _exit(0);
            Core second = test.Create();
            test.log.Clear();
            const int result = second.Get() != nullptr ? second->Init() : 1;
            std::string report = second.Get() != nullptr ? std::to_string(result) : "not created";
            for (const std::string& step : test.Steps()) report += "|" + step;
            report += "|" + Name(second.Get());
            if (result < 0) report += "|" + std::string(second->GetLastErrorMessage(result));
            (void)!write(m_report[1], report.data(), report.size());
            _exit(0);
        }
        ~CSecondInit()
        {
            Reap();
            for (int* fd : {&m_go[0], &m_go[1], &m_report[0], &m_report[1]}) Close(*fd);
        }
        CSecondInit(const CSecondInit&) = delete;
        CSecondInit& operator=(const CSecondInit&) = delete;

        // Runs its Init: the result, its steps, its name and, when it failed,
        // the detail the host reads, joined with '|'.
        std::string Report()
        {
            if (m_child <= 0) return "no process";
            std::string report;
            if (write(m_go[1], "g", 1) != 1) return "not started";
            char buffer[512];
            for (ssize_t n; (n = read(m_report[0], buffer, sizeof buffer)) > 0;)
                report.append(buffer, static_cast<size_t>(n));
            Reap();
            return report;
        }

    private:
        static void Close(int& fd)
        {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        // A child not asked to run ends once the pipe closes.
        void Reap()
        {
            if (m_child <= 0) return;
            Close(m_go[1]);
            waitpid(m_child, nullptr, 0);
            m_child = -1;
        }

        int m_go[2] = {-1, -1};
        int m_report[2] = {-1, -1};
        pid_t m_child = -1;
    };
};

TEST_F(CoreInit, ExampleProfileThenUnInitUndoesEveryStepInReverse)
{
    Boot(std::string(" ProxyUserPass=\"") + test_support::kProxyUserPass + "\"");
    Core core = Create();
    ASSERT_TRUE(core.Get()) << log.All();
    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    EXPECT_EQ(kInitSteps, Steps());

    const std::string dir = TerminalDir();
    for (const char* made : {"1001/", "1001/Shop7/"}) EXPECT_TRUE(IsSharedDirectory(m_host->Profile() / made)) << made;
    for (const char* made : {"1001/Shop7/POS2/", "1001/Shop7/POS2/base", "1001/Shop7/POS2/log"})
        EXPECT_TRUE(IsPrivateDirectory(m_host->Profile() / made)) << made;
    EXPECT_EQ(0600u, ModeOf(dir + "this_profile_locked"));
    EXPECT_TRUE(std::filesystem::exists(dir + "base/qor.db3"));
    EXPECT_NE(std::string::npos, test_support::ReadFile(dir + "key.pem").find("PRIVATE KEY"));
    EXPECT_EQ("QOR:1001:Shop7:POS2", Name(core.Get()));
    EXPECT_EQ(std::filesystem::path(KESTRIN_MODULE).parent_path().string() + "/script.py", core->GetScriptPath());

    // The client's requests now carry the kit's version.
    SI<loyalty::IMorvane> client = ClientOf(m_host->Factory(), core.Get());
    ASSERT_TRUE(client.Get());
    SI<ulmarsh::IObjectCollection> extensions(client->GetExtensions());
    ASSERT_EQ(1, extensions->GetCount());
    SI<loyalty::IExtension> extension(extensions->GetAt(0));
    EXPECT_STREQ("ClientSoftInfo", extension->GetType());
    EXPECT_FALSE(extension->GetCritical());
    ASSERT_EQ(5, extension->GetParamCount());
    EXPECT_STREQ("QOR", extension->GetParam("ClientType"));
    for (int i = 1; i < 5; ++i) EXPECT_STRNE("", extension->GetParamValue(i));
    EXPECT_STREQ("ContentIndex", extension->GetParamName(4));

    // Settings are logged with the proxy password masked; secrets never.
    EXPECT_EQ(1, log.Count("ProxyUserPassword = \"********\"", ulmarsh::LOG_INF)) << log.All();
    EXPECT_EQ(1, log.Count("BkgndFlushPeriod = -592", ulmarsh::LOG_INF));
    EXPECT_EQ(0, log.Count(test_support::kProxyUserPass)) << log.All();
    EXPECT_EQ(0, log.Count(qor_test::CertPassword())) << log.All();

    log.Clear();
    EXPECT_EQ(0, core->UnInit());
    EXPECT_EQ(kUnInitSteps, Steps());
    EXPECT_EQ("QOR", Name(core.Get()));
    EXPECT_EQ(0, extensions->GetCount());
    EXPECT_STREQ("", core->GetScriptPath());
    log.Clear();
    EXPECT_EQ(0, core->UnInit());
    EXPECT_TRUE(log.Lines().empty());
}

// The settings Init logs: every line "name = value" in the published order,
// the client's values, the uploader's period (-592 without one) and the
// flush time limit; the proxy password masked, the key password left out.
TEST_F(CoreInit, SettingsAreListedInTheirOrder)
{
    Boot(std::string(" ConnectionString=\"https://127.0.0.1:9/\" ProxyHost=\"proxy.example\" ProxyPort=\"3128\"") +
         " ProxyUserId=\"cashier\" ProxyUserPass=\"" + test_support::kProxyUserPass + "\"");
    Core core = Create();
    ASSERT_TRUE(core.Get()) << log.All();
    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();

    const std::vector<std::string> expected = {"Terminal = \"POS2\"",
                                               "Location = \"Shop7\"",
                                               "PartnerID = 1001",
                                               "ConnectionString = \"https://127.0.0.1:9/\"",
                                               "ConnectTimeout = 5",
                                               "SendRecvTimeout = 7",
                                               "BkgndFlushPeriod = -592",
                                               "FlushTimeout = 60",
                                               std::string("CertFilePath = \"") + core->GetCertFilePath() + "\"",
                                               std::string("KeyFilePath = \"") + core->GetKeyFilePath() + "\"",
                                               "ProxyHost = \"proxy.example\"",
                                               "ProxyPort = 3128",
                                               "ProxyUserId = \"cashier\"",
                                               "ProxyUserPassword = \"********\""};
    // The INF lines after the step's trace line.
    std::vector<std::string> listed;
    bool inStep = false;
    for (const test_support::CLogLine& line : log.Lines()) {
        if (inStep && line.level == ulmarsh::LOG_INF && listed.size() < expected.size()) listed.push_back(line.text);
        inStep = inStep || line.text == "Настройки QOR";
    }
    EXPECT_EQ(expected, listed) << log.All();
}

TEST_F(CoreInit, InitTwiceRunsTheWholeUnInitFirst)
{
    Core core = Create();
    ASSERT_TRUE(core.Get());
    ASSERT_EQ(0, core->Init()) << log.All();
    log.Clear();
    EXPECT_EQ(0, core->Init()) << log.All();
    EXPECT_EQ(Join(kUnInitSteps, kInitSteps), Steps());
    EXPECT_EQ("QOR:1001:Shop7:POS2", Name(core.Get()));
}

// The core's log settings for the tests that read them. Two loggers of
// their own, so that they leave the other tests' logging alone; the file
// stays for the next runs, the same whichever test wrote it.
void WriteProbeLogSettings()
{
    const std::string config = std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf";
    std::filesystem::create_directories(std::string(QOR_SYSCONFDIR) + "/qor");
    ASSERT_TRUE(ReplaceFileAtomically(
        config,
        "log4cplus.logger.KestrinLogProbe=INFO, Probe\n"
        "log4cplus.additivity.KestrinLogProbe=false\n"
        "log4cplus.appender.Probe=log4cplus::FileAppender\n"
        "log4cplus.appender.Probe.File=${ProfilePath}probe-${PartnerID}-${Location}-${Terminal}.log\n"
        "log4cplus.appender.Probe.layout=log4cplus::PatternLayout\n"
        "log4cplus.appender.Probe.layout.ConversionPattern=%m%n\n"
        "log4cplus.logger.KestrinLinkProbe=INFO, LinkProbe\n"
        "log4cplus.additivity.KestrinLinkProbe=false\n"
        "log4cplus.appender.LinkProbe=log4cplus::FileAppender\n"
        "log4cplus.appender.LinkProbe.File=${ProfilePath}link-probe.log\n"
        "log4cplus.appender.LinkProbe.layout=log4cplus::PatternLayout\n"
        "log4cplus.appender.LinkProbe.layout.ConversionPattern=%m%n\n",
        0644));
}

TEST_F(CoreInit, LoggingIsConfiguredWithTheTerminalsProperties)
{
    WriteProbeLogSettings();
    Core core = Create();
    ASSERT_TRUE(core.Get());
    ASSERT_EQ(0, core->Init()) << log.All();
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("KestrinLogProbe"), "probe line");
    EXPECT_EQ("probe line\n", m_host->Profile().Read("probe-1001-Shop7-POS2.log"));
}

// The core's own log settings are checked as the host's are: a link put in
// place of a log file is not followed and stays, the lines go to a file of
// the kit's beside it, and the log says why.
TEST_F(CoreInit, LogFilePlantedAsALinkGetsAFileBesideIt)
{
    WriteProbeLogSettings();
    const std::string victim = m_host->Profile().Write("victim", "root's own file\n");
    const std::string file = m_host->Profile() / "link-probe.log";
    ASSERT_EQ(0, symlink(victim.c_str(), file.c_str()));
    Core core = Create();
    ASSERT_TRUE(core.Get());
    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("KestrinLinkProbe"), "probe line");
    EXPECT_EQ("root's own file\n", m_host->Profile().Read("victim"));
    std::string beside;
    for (const auto& entry : std::filesystem::directory_iterator(m_host->Profile().Path()))
        if (IsBesideName(entry.path().filename().string(), "link-probe.log")) beside = entry.path().string();
    ASSERT_FALSE(beside.empty());
    EXPECT_EQ("probe line\n", test_support::ReadFile(beside));
    EXPECT_EQ(1, log.Count("Файл журнала " + file + " не используется: символическая ссылка", ulmarsh::LOG_WAR))
        << log.All();
    EXPECT_EQ(1, log.Count("; строки пишутся в " + beside, ulmarsh::LOG_WAR)) << log.All();
}

// The line that refuses the value of setting (Location or Terminal) for
// holding "/", as the log and the host say it.
std::string SlashLine(const std::string& setting, const std::string& value)
{
    return "Значение " + setting + " \"" + value +
           "\" содержит \"/\": Location и Terminal задают по одному уровню директорий профиля, чтобы команда "
           "исправления называла ровно этот терминал";
}

// A refused identity: nothing is created or locked, the name stays. A
// Location or Terminal is one directory level (the repair's command names
// the terminal three levels below the profile's directory): one holding "/"
// is refused with a line naming it.
TEST_F(CoreInit, IdentityThatLeavesTheProfileIsRefusedBeforeAnythingIsMade)
{
    const struct
    {
        const char* location;
        const char* terminal;
        long long partner;
    } rows[] = {
        {"Shop7", "", 1001},      {"", "POS2", 1001},         {"Shop7", "POS2", 0},         {"/etc", "POS2", 1001},
        {"..", "POS2", 1001},     {"Shop7", "../../x", 1001}, {"a/../../b", "POS2", 1001},  {".", "POS2", 1001},
        {"Shop7", "a/./b", 1001}, {"Shop7/..", "POS2", 1001}, {"Mall/Shop7", "POS2", 1001}, {"shop/a", "1", 1001},
        {"Shop7", "POS/2", 1001}, {"Shop7/", "POS2", 1001},   {"Shop7", "/", 1001},         {"a/b", "c/d", 1001},
        {"a/\x1b", "POS2", 0},
    };
    Core core = Create();
    ASSERT_TRUE(core.Get());
    const std::vector<std::string> before = ProfileEntries();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.location) + " | " + row.terminal);
        core->SetLocation(row.location);
        core->SetTerminal(row.terminal);
        core->SetPartnerID(row.partner);
        log.Clear();
        EXPECT_EQ(-594, core->Init());
        EXPECT_TRUE(Steps().empty()) << log.All();
        EXPECT_EQ(before, ProfileEntries());
        EXPECT_EQ("QOR", Name(core.Get()));
        // Each setting holding "/" said once, by its value as the kit prints
        // names; the host reads the first.
        std::string first;
        int slashes = 0;
        for (const std::string setting : {"Location", "Terminal"}) {
            const std::string value = setting == "Location" ? row.location : row.terminal;
            const bool slash = value.find('/') != std::string::npos;
            const std::string line = SlashLine(setting, PrintableName(value));
            EXPECT_EQ(slash ? 1 : 0, log.Count(line, ulmarsh::LOG_ERR)) << log.All();
            if (slash && first.empty()) first = line;
            slashes += slash ? 1 : 0;
        }
        EXPECT_EQ(slashes, log.Count("содержит \"/\"")) << log.All();
        const char* detail = core->GetLastErrorMessage(-594);
        if (!first.empty()) {
            EXPECT_NE(std::string::npos, std::string(detail ? detail : "").find(first)) << detail;
        }
        EXPECT_EQ(0, core->UnInit());
    }
}

TEST_F(CoreInit, ProfileDirectoryThatCannotBeMadeGives593)
{
    Core core = Create();
    ASSERT_TRUE(core.Get());
    // Longer than the profile path may be: refused before anything is made.
    const std::string deep(4200, 'L');
    core->SetLocation(deep.c_str());
    EXPECT_EQ(-593, core->Init());
    EXPECT_FALSE(std::filesystem::exists(m_host->Profile() / "1001"));

    core->SetLocation("Shop7");
    m_host->Profile().Write("1001", "a file in the way");
    log.Clear();
    EXPECT_EQ(-593, core->Init());
    EXPECT_TRUE(Steps().empty()) << log.All();
    EXPECT_EQ("QOR", Name(core.Get()));
}

TEST_F(CoreInit, StoreThatCannotOpenGives598AndUndoesWhatWasDone)
{
    std::filesystem::create_directories(TerminalDir() + "base/qor.db3");
    Core core = Create();
    ASSERT_TRUE(core.Get());
    log.Clear();
    EXPECT_EQ(-598, core->Init());
    EXPECT_EQ(
        (StepList{"InitProfile - ok", "SetUniqueQorID - ok", "LockProfile - ok", "SetMorvaneVersionInfo - ok",
                  "UnSetMorvaneVersionInfo - ok", "UnLockProfile - ok", "UnSetUniqueQorID - ok", "UnInitProfile - ok"}),
        Steps());
    // The host reads why: the store's file, named.
    EXPECT_NE(std::string::npos,
              std::string(core->GetLastErrorText(-598)).find(TerminalDir() + "base/qor.db3 не открыт: не обычный файл"))
        << core->GetLastErrorText(-598);
    EXPECT_EQ("QOR", Name(core.Get()));
    EXPECT_EQ(0, core->UnInit());
    EXPECT_EQ(-595, core->Echo());
}

// A database the kit did not make for itself (here one open to all, planted
// before the first start) is refused: -598, the log names the file, its
// owner and mode, and the file stays as it was.
TEST_F(CoreInit, PlantedDatabaseGives598AndIsLeftAsItWas)
{
    std::filesystem::create_directories(TerminalDir() + "base");
    const std::string db = TerminalDir() + "base/qor.db3";
    ASSERT_EQ(0, close(creat(db.c_str(), 0666)));
    ASSERT_EQ(0, chmod(db.c_str(), 0666));
    Core core = Create();
    ASSERT_TRUE(core.Get());
    log.Clear();
    EXPECT_EQ(-598, core->Init());
    EXPECT_LE(1, log.Count(db + " не открыт: доступен на запись группе или остальным (владелец " + UserName(geteuid()) +
                               ", права 0666)",
                           ulmarsh::LOG_ERR))
        << log.All();
    // The host has the same reason.
    const char* detail = core->GetLastErrorMessage(-598);
    ASSERT_NE(nullptr, detail);
    EXPECT_NE(std::string::npos, std::string(detail).find(db + " не открыт: доступен на запись группе или остальным"))
        << "[" << detail << "]\n"
        << log.All();
    struct stat info;
    ASSERT_EQ(0, lstat(db.c_str(), &info));
    EXPECT_EQ(0666u, info.st_mode & 07777);
    EXPECT_EQ(0, info.st_size);
    EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(TerminalDir() + "key.pem"));
}

// The entry in directory whose inode is inode, by name; empty when none.
std::string NameOfInode(const std::string& directory, ino_t inode)
{
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) == 0 && info.st_ino == inode) return entry.path().filename().string();
    }
    return "";
}

// Leaves at file a WAL-mode database of one table, "t", with its -wal
// unplayed (the process ends without closing it): 0 when made.
int MakeDatabaseWithWal(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    const char* script =
        "PRAGMA journal_mode=WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1);"
        "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES (2);";
    if (sqlite3_exec(db, script, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    _exit(access((file + "-wal").c_str(), F_OK) == 0 ? 0 : 3);
}

// What another user puts beside the store of an earlier kit's open tree,
// after a run whose close removed the -wal and -shm: whatever it holds is
// never played into the store, nor is the administrator told to hand it
// over; it is set aside whole and the start goes on with the store's rows.
struct Beside
{
    const char* name;
    const char* suffix;
    std::function<int(const std::string& db)> plant;  // as nobody: 0 when made
};

void PrintTo(const Beside& beside, std::ostream* out)
{
    *out << beside.name;
}

class CoreStoreCompanions : public CoreInit, public ::testing::WithParamInterface<Beside>
{};

TEST_P(CoreStoreCompanions, AreSetAsideWholeAndTheStoreKeepsItsRows)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const Beside& beside = GetParam();
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    for (const char* directory : {"", "base"}) ASSERT_EQ(0, chmod((TerminalDir() + directory).c_str(), 0777));
    const std::string db = TerminalDir() + "base/qor.db3";
    // Today's, which no clean-up at the start drops.
    char now[16];
    const std::time_t clock = std::time(nullptr);
    struct tm local;
    std::strftime(now, sizeof now, "%Y%m%d%H%M%S", localtime_r(&clock, &local));
    std::string values;
    for (int i = 0; i < 20; ++i) values += std::string(values.empty() ? "" : ", ") + "('" + now + "', 'Authorized')";
    test_support::ForgeRows(db, "INSERT INTO ALL_OPERATIONS (DateTime, Status) VALUES " + values);
    ASSERT_EQ("20", test_support::Cli(db, "SELECT count(*) FROM ALL_OPERATIONS"));
    ASSERT_FALSE(std::filesystem::exists(db + "-wal"));
    const std::string path = db + beside.suffix;
    ASSERT_EQ(0, test_support::RunAsNobody([&] { return beside.plant(db); }));
    struct stat planted;
    ASSERT_EQ(0, lstat(path.c_str(), &planted));

    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    const std::string aside = NameOfInode(TerminalDir() + "base", planted.st_ino);
    EXPECT_EQ(0u, aside.find(".qor-removed-")) << aside;
    EXPECT_EQ(1, log.Count("Файл рядом с базой данных " + path + " (владелец nobody, права 0" + OctalMode(planted) +
                               ") не записан ядром: он не воспроизводится в базу данных и отложен целиком в " +
                               TerminalDir() + "base/" + aside,
                           ulmarsh::LOG_WAR))
        << log.All();
    // That line is the one about it: the tree's walk leaves the name to the
    // store; it is for root to look at, and no command is given.
    EXPECT_EQ(1, log.Count(path)) << log.All();
    EXPECT_EQ(0, log.Count("выполните")) << log.All();
    ASSERT_EQ(0, core->UnInit());
    EXPECT_EQ("20", test_support::Cli(db, "SELECT count(*) FROM ALL_OPERATIONS"));
    EXPECT_EQ("", test_support::Cli(db, "SELECT name FROM sqlite_master WHERE name='t'"));
    struct stat kept;
    ASSERT_EQ(0, lstat((TerminalDir() + "base/" + aside).c_str(), &kept));
    EXPECT_EQ(planted.st_uid, kept.st_uid);
    EXPECT_EQ(planted.st_size, kept.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Core, CoreStoreCompanions,
    ::testing::Values(
        // Another user's own WAL-mode database's -wal, copied to the store's.
        Beside{"WalOfAnotherUsersDatabase", "-wal",
               [](const std::string& db) {
                   const std::string own = DirectoryOf(db) + "/nobodys.db3";
                   const pid_t child = fork();
                   if (child == 0) MakeDatabaseWithWal(own);
                   int status = 0;
                   if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                       WEXITSTATUS(status) != 0)
                       return 1;
                   std::error_code error;
                   return std::filesystem::copy_file(own + "-wal", db + "-wal", error) ? 0 : 2;
               }},
        // A directory at the journal's name.
        Beside{"DirectoryAsJournal", "-journal",
               [](const std::string& db) {
                   const std::string journal = db + "-journal";
                   return mkdir(journal.c_str(), 0755) == 0 && chmod(journal.c_str(), 0755) == 0 ? 0 : 1;
               }},
        // Empty files at the -wal's and the -shm's names: the -shm's is set
        // aside too.
        Beside{"EmptyWalAndShm", "-wal",
               [](const std::string& db) {
                   for (const char* suffix : {"-wal", "-shm"}) {
                       const int fd = open((db + suffix).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                       if (fd < 0 || close(fd) != 0) return 1;
                   }
                   return 0;
               }},
        // A FIFO, which no one must be told to hand to the kit.
        Beside{"FifoAsWal", "-wal",
               [](const std::string& db) { return mkfifo((db + "-wal").c_str(), 0600) == 0 ? 0 : 1; }}),
    [](const ::testing::TestParamInfo<Beside>& info) { return std::string(info.param.name); });

// A register user's start (nobody's, in a terminal root handed over to it)
// that finds root's directory at the journal's name: the store sets it
// aside whole and the start goes on; the one line about it says where it
// went, and none gives a command for it.
TEST_F(CoreInit, AnotherUsersStartSetsAsideRootsDirectoryAtTheJournalsNameWithOneLine)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    // A key file both users' kits read: root's, which a register user's
    // kit takes as the system's own.
    test_support::CTempDir keys;
    ASSERT_EQ(0, chmod(keys.Path().c_str(), 0755));
    const std::string key = keys / "client.p12";
    std::filesystem::copy_file(qor_test::CertFile("client.p12"), key);
    ASSERT_EQ(0, chmod(key.c_str(), 0644));
    Boot("", key);
    Core made = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(made));
    made = Core();
    // Handed over as the README's handover does it: the terminal's tree is
    // the register user's, closed to others.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TerminalDir()))
        ASSERT_EQ(0, lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid)) << entry.path();
    for (const char* directory : kTerminalDirectories) {
        ASSERT_EQ(0, lchown((TerminalDir() + directory).c_str(), nobody->pw_uid, nobody->pw_gid));
        ASSERT_EQ(0, chmod((TerminalDir() + directory).c_str(), 0700));
    }
    const std::string journal = TerminalDir() + "base/qor.db3-journal";
    ASSERT_EQ(0, mkdir(journal.c_str(), 0755));
    ASSERT_EQ(0, chmod(journal.c_str(), 0755));
    struct stat planted;
    ASSERT_EQ(0, lstat(journal.c_str(), &planted));
    // The lines of nobody's start, for this process to read.
    test_support::CTempDir said;
    ASSERT_EQ(0, chmod(said.Path().c_str(), 0777));
    const std::string lines = said / "lines";

    const int status = test_support::RunAsNobody([&] {
        Core core = Create();
        if (!core.Get()) return 10;
        log.Clear();
        const int init = core->Init();
        std::ofstream(lines) << log.All();
        if (init != 0) return 11;
        return core->UnInit() == 0 ? 0 : 12;
    });
    const std::string all = test_support::ReadFile(lines);
    ASSERT_EQ(0, status) << all;
    const std::string aside = NameOfInode(TerminalDir() + "base", planted.st_ino);
    ASSERT_EQ(0u, aside.find(".qor-removed-")) << aside;
    const std::string asidePath = TerminalDir() + "base/" + aside;
    const std::string line = "Файл рядом с базой данных " + journal +
                             " (владелец root, права 0755) не записан ядром: он не воспроизводится в базу данных и "
                             "отложен целиком в " +
                             asidePath + "\n";
    EXPECT_NE(std::string::npos, all.find(line)) << all;
    size_t naming = 0;
    for (size_t at = all.find(journal); at != std::string::npos; at = all.find(journal, at + 1)) ++naming;
    EXPECT_EQ(1u, naming) << all;
    EXPECT_EQ(std::string::npos, all.find("выполните")) << all;
    struct stat kept;
    ASSERT_EQ(0, lstat(asidePath.c_str(), &kept));
    EXPECT_EQ(0u, kept.st_uid);
}

// A store the kit cannot take, or a file beside it, is refused (-598), and
// the host gets the refusal's detail, naming the file and the one repair
// for the terminal.
TEST_F(CoreInit, RefusedStoresDetailReachesTheHost)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct
    {
        const char* name;
        const char* suffix;  // of the store's name
        bool nobodys;        // else root's own, open to others' writing
        const char* detail;  // after the path
    } rows[] = {
        {"another user's store", "", true,
         " не открыт: принадлежит другому пользователю (владелец nobody, права 0600)"},
        {"own -wal others may write", "-wal", false,
         " не открыт: доступен на запись группе или остальным (владелец root, права 0666)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Boot();
        Core core = Create();
        ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
        const std::string db = TerminalDir() + "base/qor.db3";
        const std::string path = db + row.suffix;
        if (row.nobodys) {
            ASSERT_EQ(0, rename(db.c_str(), (TerminalDir() + "base/kept.db3").c_str()));
        }
        const mode_t mode = row.nobodys ? 0600 : 0666;
        const auto plant = [&path, mode] {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            return fd >= 0 && fchmod(fd, mode) == 0 && close(fd) == 0 ? 0 : 1;
        };
        ASSERT_EQ(0, row.nobodys ? test_support::RunAsNobody(plant) : plant());
        log.Clear();
        EXPECT_EQ(-598, core->Init()) << log.All();
        const char* detail = core->GetLastErrorMessage(-598);
        ASSERT_NE(nullptr, detail);
        const std::string expected = path + row.detail + "; " + RepairAdviceFor(TerminalDir());
        EXPECT_NE(std::string::npos, std::string(detail).find(expected)) << "[" << detail << "]\n" << log.All();
    }
}

// The exit status of shell -c command, as root pastes it; -1 when it could
// not run.
int RunShell(const std::string& command, const char* shell = "sh")
{
    const pid_t child = fork();
    if (child == 0) {
        execlp(shell, shell, "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The exit status of command run by shell as root pastes it, from a
// directory any user may write, where nothing it names may be found
// instead; -1 when it could not run.
int RunFromAnyonesDirectory(const std::string& command, const char* shell = "sh")
{
    test_support::CTempDir anyones;
    if (chmod(anyones.Path().c_str(), 01777) != 0) return -1;
    return RunShell("cd " + RepairWord(anyones.Path()) + " && " + command, shell);
}

// What another user left in an earlier kit's tree while it was open to
// all, which a start refuses with the command that puts it right.
struct LeftBehind
{
    const char* name;
    int refused;  // the first start's result
    // Leaves it, the terminal's directories open to all, root's store
    // holding rows: 0 when done. *kept names what must stay whole.
    std::function<int(const std::string& terminal, std::vector<std::string>* kept)> leave;
    const char* location = "Shop7";  // the terminal's location
    const char* shell = "sh";        // root's shell, which runs the commands
};

void PrintTo(const LeftBehind& left, std::ostream* out)
{
    *out << left.name;
}

class CoreLeftBehind : public CoreInit, public ::testing::WithParamInterface<LeftBehind>
{};

// The text of each regular file of inodes, wherever below root it stands now.
std::string TextsOf(const std::string& root, const std::vector<ino_t>& inodes)
{
    std::string text;
    for (ino_t inode : inodes) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            struct stat info;
            if (lstat(entry.path().c_str(), &info) == 0 && info.st_ino == inode && S_ISREG(info.st_mode)) {
                text += test_support::ReadFile(entry.path().string()) + "|";
                break;
            }
        }
    }
    return text;
}

// Followed as printed, each command (the terminal's one repair) run by root
// as the line gives it, the refusals lead to a start within a few rounds;
// nothing of the other user's is lost (each of its files whole, where the
// repair put it: out of the terminal, where only root reaches it), and
// nothing of it reaches the store.
TEST_P(CoreLeftBehind, RefusalsCommandsAsPrintedLeadToAStart)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const LeftBehind& left = GetParam();
    Core core = Create();
    ASSERT_TRUE(core.Get());
    core->SetLocation(left.location);
    const std::string terminal = m_host->Profile() / ("1001/" + std::string(left.location) + "/POS2");
    const std::string terminalDir = terminal + "/";
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core, terminalDir));
    std::vector<std::string> kept;
    ASSERT_EQ(0, left.leave(terminalDir, &kept));
    std::vector<ino_t> inodes;
    for (const std::string& path : kept) {
        struct stat info;
        ASSERT_EQ(0, lstat(path.c_str(), &info)) << path;
        inodes.push_back(info.st_ino);
    }
    const std::string texts = TextsOf(terminalDir, inodes);

    std::vector<std::string> commands;
    int result = -1;
    const int kRounds = 4;
    for (int round = 0; round < kRounds && result != 0; ++round) {
        log.Clear();
        result = core->Init();
        if (result == 0) break;
        if (round == 0) {
            EXPECT_EQ(left.refused, result) << log.All();
        }
        const std::string detail = core->GetLastErrorMessage(result);
        const std::string words = "; чтобы исправить, выполните: ";
        const size_t at = detail.find(words);
        ASSERT_NE(std::string::npos, at) << "a refusal without its command: " << detail;
        const std::string command = detail.substr(at + words.size());
        commands.push_back(command);
        // No raw control byte reaches the line, whatever the names hold.
        for (const char c : detail) EXPECT_FALSE(c >= 0 && c < 0x20) << detail;
        // The one repair, which gives nothing of another's away.
        EXPECT_EQ(RepairRun(terminal), command);
        ASSERT_EQ(0, RunFromAnyonesDirectory(command, left.shell)) << command;
    }
    std::string said;
    for (const std::string& command : commands) said += command + "\n";
    ASSERT_EQ(0, result) << said << log.All();
    EXPECT_LE(1u, commands.size());
    // Each whole where the repair put it, beside the terminal where only
    // root reaches it: none left in the terminal.
    EXPECT_EQ(texts, TextsOf(terminal.substr(0, terminal.rfind('/')), inodes)) << said;
    EXPECT_EQ("", TextsOf(terminalDir, inodes)) << said;
    // The store is the kit's own, and holds nothing of the other user's.
    const std::string db = terminalDir + "base/qor.db3";
    struct stat store;
    ASSERT_EQ(0, lstat(db.c_str(), &store));
    EXPECT_EQ(0u, store.st_uid);
    EXPECT_EQ(1u, store.st_nlink);
    EXPECT_EQ(0600u, store.st_mode & 07777);
    for (ino_t inode : inodes) EXPECT_NE(inode, store.st_ino) << said;
    EXPECT_EQ("", test_support::Cli(db, "SELECT name FROM sqlite_master WHERE name='nobodys'"));
    EXPECT_EQ(0, core->UnInit());
}

// nobody's directory at path, open to all, with a file in it: 0 when made.
int MakeNobodysDirectory(const std::string& path)
{
    return test_support::RunAsNobody([&] {
        if (mkdir(path.c_str(), 0777) != 0 || chmod(path.c_str(), 0777) != 0) return 1;
        const int fd = open((path + "/theirs").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && write(fd, "theirs\n", 7) == 7 && close(fd) == 0 ? 0 : 1;
    });
}

// The name a refusal would set the entry at path aside to, made first by
// nobody: 0 when made.
int TakeAsideName(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return 1;
    const std::string aside =
        path + "." + UserName(info.st_uid) + "-" + std::to_string(static_cast<unsigned long long>(info.st_ino));
    return MakeNobodysDirectory(aside);
}

// nobody's own directory in place of the terminal's (root's) at name, set
// aside whole by root first.
int ReplaceDirectory(const std::string& terminal, const std::string& name, std::vector<std::string>* kept)
{
    const std::string path = terminal + name;
    if (rename(path.c_str(), (terminal + name + ".roots").c_str()) != 0) return 1;
    if (MakeNobodysDirectory(path) != 0) return 2;
    kept->push_back(path + "/theirs");
    return 0;
}

INSTANTIATE_TEST_SUITE_P(Core, CoreLeftBehind,
                         ::testing::Values(
                             // Another user's base or log (what another user leaves at the store's
                             // name is the end-to-end LeftByAnotherUser's).
                             LeftBehind{"AnotherUsersBase", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            return ReplaceDirectory(terminal, "base", kept);
                                        }},
                             LeftBehind{"AnotherUsersLog", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            return ReplaceDirectory(terminal, "log", kept);
                                        }},
                             LeftBehind{"AnotherUsersBaseItsAsideNameTaken", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            const int replaced = ReplaceDirectory(terminal, "base", kept);
                                            return replaced != 0 ? replaced : TakeAsideName(terminal + "base");
                                        }},
                             // nobody's directory, a file in it, where the lock file goes: the
                             // lock cannot remove it.
                             LeftBehind{"AnotherUsersDirectoryAtTheLockFilesName", -591,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            kept->push_back(terminal + "this_profile_locked/theirs");
                                            return MakeNobodysDirectory(terminal + "this_profile_locked");
                                        }},
                             // A location named in windows-1251, as a Russian site's env_vars.xml
                             // declares it: the command names it as dash reads it.
                             LeftBehind{"AnotherUsersBaseInAWindows1251Location", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            return ReplaceDirectory(terminal, "base", kept);
                                        },
                                        "\xcc\xe0\xe3 \"1\""},
                             LeftBehind{"AnotherUsersBaseInAWindows1251LocationUnderBash", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            return ReplaceDirectory(terminal, "base", kept);
                                        },
                                        "\xcc\xe0\xe3 \"1\"", "bash"},
                             // A leading dash, a tab, an escape sequence and a newline.
                             LeftBehind{"AnotherUsersLogInALocationOfControlBytes", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            return ReplaceDirectory(terminal, "log", kept);
                                        },
                                        "-x\t\x1b[0m\nline \"2\""},
                             LeftBehind{"AnotherUsersLogInALocationOfControlBytesUnderBash", -593,
                                        [](const std::string& terminal, std::vector<std::string>* kept) {
                                            return ReplaceDirectory(terminal, "log", kept);
                                        },
                                        "-x\t\x1b[0m\nline \"2\"", "bash"}),
                         [](const ::testing::TestParamInfo<LeftBehind>& info) { return std::string(info.param.name); });

// An earlier kit's terminal: its directories open to all (the log without
// the sticky bit, as older kits left it) and its lock file writable by all,
// left by a run that ended uncleanly. Init closes each to other users, with
// a line naming it and its old mode; the profile's shared directories stay.
TEST_F(CoreInit, EarlierKitsTreeIsNarrowedAtInit)
{
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    ASSERT_EQ(0, chmod((TerminalDir() + "log").c_str(), 0777));
    const std::string lockFile = TerminalDir() + "this_profile_locked";
    ASSERT_EQ(0, close(creat(lockFile.c_str(), 0666)));
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));

    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    for (const char* directory : kTerminalDirectories) {
        std::string path = TerminalDir() + directory;
        if (path.back() == '/') path.pop_back();
        SCOPED_TRACE(path);
        EXPECT_TRUE(IsPrivateDirectory(path));
        EXPECT_EQ(1, log.Count("Директория профиля " + path + " закрыта для других пользователей: права 0" +
                                   (std::string(directory) == "log" ? "777" : "1777") + " заменены на 0700",
                               ulmarsh::LOG_INF))
            << log.All();
    }
    EXPECT_EQ(0600u, ModeOf(lockFile));
    for (const char* shared : {"1001", "1001/Shop7"}) EXPECT_TRUE(IsSharedDirectory(m_host->Profile() / shared));

    // Once narrowed, nothing more is said.
    ASSERT_EQ(0, core->UnInit());
    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    EXPECT_EQ(0, log.Count("закрыта для других пользователей")) << log.All();
}

// What another user made in an earlier kit's tree while it was open to all,
// at each place: the terminal's directory, its "base" and "log", and a
// directory of root's below them that the earlier kit left open too.
struct Planted
{
    const char* name;
    const char* path;                                    // below the terminal's directory
    std::function<bool(const std::string& path)> plant;  // as nobody
};

bool PlantFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && write(fd, "planted\n", 8) == 8 && close(fd) == 0;
}

// Every kind at once: one start leaves each whole (they may hold that
// user's lines), a directory with a line that names it and sets it aside;
// root's own directory below is closed to others.
TEST_F(CoreInit, AnotherUsersEntriesInTheEarlierTreeAreKeptWholeAtInit)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::vector<Planted> kinds = {
        {"directory with a file", "log/keep",
         [](const std::string& path) {
             return mkdir(path.c_str(), 0777) == 0 && chmod(path.c_str(), 0777) == 0 && PlantFile(path + "/inside");
         }},
        {"link in base", "base/link",
         [](const std::string& path) { return symlink("/etc/passwd", path.c_str()) == 0; }},
        {"FIFO in the terminal's directory", "planted.fifo",
         [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }},
        {"file in root's directory below log", "log/archive/planted", PlantFile},
    };
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string roots = TerminalDir() + "log/archive";
    ASSERT_EQ(0, mkdir(roots.c_str(), 0777));
    ASSERT_EQ(0, chmod(roots.c_str(), 0777));
    const std::string kept = roots + "/roots.log";
    ASSERT_TRUE(PlantFile(kept));
    std::vector<struct stat> planted;
    for (const Planted& kind : kinds) {
        const std::string path = TerminalDir() + kind.path;
        ASSERT_EQ(0, test_support::RunAsNobody([&] { return kind.plant(path) ? 0 : 1; })) << kind.name;
        planted.emplace_back();
        ASSERT_EQ(0, lstat(path.c_str(), &planted.back())) << kind.name;
    }

    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        struct stat after;
        ASSERT_EQ(0, lstat((TerminalDir() + kinds[i].path).c_str(), &after));
        EXPECT_EQ(planted[i].st_ino, after.st_ino);
        EXPECT_EQ(planted[i].st_mode, after.st_mode);
    }
    const std::string keep = TerminalDir() + "log/keep";
    std::string terminal = TerminalDir();
    terminal.pop_back();
    EXPECT_EQ(1, log.Count("Директория профиля " + keep + " (владелец " + UserName(planted[0].st_uid) +
                               ", права 0777): не используется и оставлено как есть; " + RepairAdviceFor(terminal),
                           ulmarsh::LOG_WAR))
        << log.All();
    EXPECT_EQ("planted\n", test_support::ReadFile(TerminalDir() + "log/keep/inside"));
    // Root's own stay, and root's directory below is closed to others too.
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(IsPrivateDirectory(roots));
    EXPECT_EQ(
        1, log.Count("Директория профиля " + roots + " закрыта для других пользователей: права 0777", ulmarsh::LOG_INF))
        << log.All();
    EXPECT_EQ(0, core->UnInit());
}

// Another user holds descriptors opened while the earlier tree was open to
// all: of a directory of its own in it, and of root's "base". After Init
// root's gives it no way in; its own stays whole, and what it makes there
// stays in it, at no name of the kit's.
TEST_F(CoreInit, DirectoriesAnotherUserHoldsOpenGiveNoWayInAfterInit)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string keep = TerminalDir() + "log/keep";
    int ready[2];
    int go[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(go));
    const pid_t holder = test_support::StartAsNobody([&] {
        close(ready[0]);
        close(go[1]);
        if (mkdir(keep.c_str(), 0777) != 0) return 64;
        const int held[] = {open(keep.c_str(), O_RDONLY | O_DIRECTORY),
                            open((TerminalDir() + "base").c_str(), O_RDONLY | O_DIRECTORY)};
        char command = 0;
        if (held[0] < 0 || held[1] < 0 || write(ready[1], "R", 1) != 1 || read(go[0], &command, 1) != 1) return 65;
        // Bit 2i: a directory made through the i-th; bit 2i+1: a file.
        int madeIn = 0;
        for (int i = 0; i < 2; ++i) {
            madeIn |= (mkdirat(held[i], "made", 0777) == 0 ? 1 : 0) << (2 * i);
            const int fd = openat(held[i], "made.file", O_WRONLY | O_CREAT | O_EXCL, 0666);
            madeIn |= (fd >= 0 ? 1 : 0) << (2 * i + 1);
        }
        return madeIn;
    });
    ASSERT_NE(-1, holder);
    close(ready[1]);
    close(go[0]);
    char answer = 0;
    const bool holding = read(ready[0], &answer, 1) == 1 && answer == 'R';
    close(ready[0]);

    const int result = holding ? core->Init() : -1;
    (void)!write(go[1], "g", 1);
    close(go[1]);
    int status = 0;
    ASSERT_EQ(holder, waitpid(holder, &status, 0));
    ASSERT_TRUE(holding);
    EXPECT_EQ(0, result) << log.All();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status) & 12) << "4, 8: made in base";
    EXPECT_TRUE(std::filesystem::is_directory(keep));
    EXPECT_EQ(0, core->UnInit());
}

// Two cores of one process on one terminal, as a host that makes two: the
// lock is the process's. When the first ends, the terminal stays locked
// for the second; a second process gets in only once that one ends too.
TEST_F(CoreInit, TwoCoresOfOneProcessHoldTheTerminalUntilTheLastEnds)
{
    Core first = Create();
    Core second = Create();
    ASSERT_TRUE(first.Get() && second.Get());
    CSecondInit whileOneRuns(*this);
    CSecondInit afterBoth(*this);
    ASSERT_EQ(0, first->Init()) << log.All();
    ASSERT_EQ(0, second->Init()) << log.All();
    ASSERT_EQ(0, first->UnInit());
    EXPECT_TRUE(std::filesystem::exists(TerminalDir() + "this_profile_locked"));
    const std::string refused = whileOneRuns.Report();
    EXPECT_EQ("-591", refused.substr(0, refused.find('|'))) << refused;

    ASSERT_EQ(0, second->UnInit());
    EXPECT_FALSE(std::filesystem::exists(TerminalDir() + "this_profile_locked"));
    const std::string admitted = afterBoth.Report();
    EXPECT_EQ("0", admitted.substr(0, admitted.find('|'))) << admitted;
}

// The same terminal in a second process: -591 there, the first untouched.
TEST_F(CoreInit, ProfileLockedByAnotherProcessGives591)
{
    Core core = Create();
    ASSERT_TRUE(core.Get());
    CSecondInit second(*this);
    ASSERT_EQ(0, core->Init()) << log.All();
    const std::string report = second.Report();
    const std::string steps = "-591|InitProfile - ok|SetUniqueQorID - ok|UnSetUniqueQorID - ok|UnInitProfile - ok|QOR|";
    EXPECT_EQ(steps, report.substr(0, steps.size()));
    EXPECT_EQ("QOR:1001:Shop7:POS2", Name(core.Get()));
    EXPECT_TRUE(std::filesystem::exists(TerminalDir() + "this_profile_locked"));
}

// A failed Init's detail, as its ERR line gives it, is what the host's
// GetLastErrorMessage says: the process that holds the terminal, the
// directory refused, the TLS library's reason.
TEST_F(CoreInit, FailedInitsDetailIsItsLogLinesForTheHost)
{
    // Forked before this process's first Init starts threads.
    CSecondInit second(*this);
    Core core = Create();
    ASSERT_TRUE(core.Get());
    struct CRow
    {
        const char* what;
        int code;
        // Makes Init fail: "<result>|<GetLastErrorMessage>" and the ERR
        // line's text that must hold the detail.
        std::function<std::pair<std::string, std::string>()> fail;
    };
    // Init in this process: the ERR line that begins with logged and holds
    // the detail, or "<none>".
    const auto failedHere = [&](const std::string& logged) {
        const int result = core->Init();
        const std::string detail = core->GetLastErrorMessage(result);
        std::string line = "<none>";
        for (const std::string& text : log.TextsAt(ulmarsh::LOG_ERR))
            if (text.compare(0, logged.size(), logged) == 0 && !detail.empty() &&
                text.find(detail) != std::string::npos)
                line = text;
        return std::make_pair(std::to_string(result) + "|" + detail, line);
    };
    // The partner's directory is in the way of the first row only.
    const std::vector<CRow> rows = {
        {"a file where the partner's directory goes", -593,
         [&] {
             m_host->Profile().Write("1001", "a file in the way");
             const auto failed = failedHere("Директория профиля ");
             std::filesystem::remove(m_host->Profile() / "1001");
             return failed;
         }},
        {"terminal held by another process", -591,
         [&] {
             EXPECT_EQ(0, core->Init()) << log.All();
             const std::string report = second.Report();
             EXPECT_EQ(0, core->UnInit());
             return std::make_pair(report.substr(0, report.find('|')) + "|" + report.substr(report.rfind('|') + 1),
                                   "блокировку держит процесс " + std::to_string(getpid()));
         }},
        // The first cause alone, the key file and the system's reason: its
        // name is never handed to the TLS runtime.
        {"no key file", -585,
         [&] {
             const std::string key = core->GetKeyFilePath();
             const std::string missing = m_host->Profile() / "missing.p12";
             core->SetKeyFilePath(missing.c_str());
             const std::string reason = "Файл ключа " + missing + " не открыт (No such file or directory)";
             const auto failed = failedHere(reason);
             core->SetKeyFilePath(key.c_str());
             EXPECT_EQ("-585|" + reason, failed.first);
             return failed;
         }},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        log.Clear();
        const auto failed = row.fail();
        const std::string code = failed.first.substr(0, failed.first.find('|'));
        const std::string detail = failed.first.substr(failed.first.find('|') + 1);
        EXPECT_EQ(std::to_string(row.code), code) << log.All();
        EXPECT_FALSE(detail.empty());
        EXPECT_NE(std::string::npos,
                  (row.code == -591 ? detail : failed.second).find(row.code == -591 ? failed.second : detail))
            << detail << "\n"
            << log.All();
    }
}

// The terminal's tree, its own directory and its log directory included:
// each entry's path, kind and mode, owner, inode and size, in order.
std::string TreeAsItIs(const std::string& terminal)
{
    std::vector<std::string> paths{terminal};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(terminal))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::string tree;
    for (const std::string& path : paths) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        tree += path + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + "\n";
    }
    return tree;
}

// The build's core log settings: text while this lives, what they held
// before put back when it goes (the core's tests run one at a time).
class CCoreLogSettings
{
public:
    explicit CCoreLogSettings(const std::string& text) : m_had(std::filesystem::exists(m_path))
    {
        if (m_had) m_before = test_support::ReadFile(m_path);
        std::filesystem::create_directories(std::string(QOR_SYSCONFDIR) + "/qor");
        m_written = ReplaceFileAtomically(m_path, text, 0644);
    }
    ~CCoreLogSettings()
    {
        if (m_had)
            ReplaceFileAtomically(m_path, m_before, 0644);
        else
            std::filesystem::remove(m_path);
    }
    CCoreLogSettings(const CCoreLogSettings&) = delete;
    CCoreLogSettings& operator=(const CCoreLogSettings&) = delete;

    bool Written() const { return m_written; }

private:
    const std::string m_path = std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf";
    bool m_had;
    std::string m_before;
    bool m_written = false;
};

// An earlier kit's tree (open to all, its lock file too, with what a
// removal set aside, in the terminal's directory and in its log) whose lock
// a process of the terminal's user holds, writing the day log the core's
// settings name (open to others, as that kit left it): a kit refused the
// terminal (-591) leaves it as it found it, its log directory included,
// since its logging is configured only once it holds the lock.
TEST_F(CoreInit, KitRefusedTheLockLeavesTheTreeAsItFoundIt)
{
    const CCoreLogSettings settings(
        "log4cplus.logger.KestrinDayLogProbe=INFO, Day\n"
        "log4cplus.additivity.KestrinDayLogProbe=false\n"
        "log4cplus.appender.Day=log4cplus::TimeBasedRollingFileAppender\n"
        "log4cplus.appender.Day.FilenamePattern=${ProfilePath}${PartnerID}/${Location}/${Terminal}/log/"
        "%d{yyMMdd}.kit.log\n"
        "log4cplus.appender.Day.layout=log4cplus::PatternLayout\n"
        "log4cplus.appender.Day.layout.ConversionPattern=%m%n\n");
    ASSERT_TRUE(settings.Written());
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string lockFile = TerminalDir() + "this_profile_locked";
    ASSERT_EQ(0, close(creat(lockFile.c_str(), 0666)));
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));
    for (const char* aside : {".qor-removed-abcdefgh", "log/.qor-removed-abcdefgh"})
        ASSERT_EQ(0, mkdir((TerminalDir() + aside).c_str(), 0700)) << aside;
    const time_t now = time(nullptr);
    for (const time_t day : {now, now + 24 * 60 * 60}) {
        const std::string dayLog = TerminalDir() + "log/" + test_support::DayText(day) + ".kit.log";
        ASSERT_TRUE(ReplaceFileAtomically(dayLog, "the holder's line\n"));
        ASSERT_EQ(0, chmod(dayLog.c_str(), 0644));
    }
    const test_support::CFileLockHolder holder(lockFile, false);
    ASSERT_TRUE(holder.Holding());
    const std::string before = TreeAsItIs(TerminalDir());

    log.Clear();
    EXPECT_EQ(-591, core->Init()) << log.All();
    EXPECT_EQ(before, TreeAsItIs(TerminalDir()));
}

// Log settings another than root could have written (root's, open to all
// writes; or a register user's own) steer no start, root's included: the
// file is never read, so the appender it names makes nothing, and the kit
// logs by its own defaults, a WAR line naming the file, its owner and mode
// and what puts it right, last on its line: root's is closed to others'
// writes by the command the line ends with; a user's is set aside by the
// move, root's text put in its place, and no command makes it root's.
TEST_F(CoreInit, LogSettingsAnotherCouldHaveWrittenAreNotLoaded)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    const std::string probe = m_host->Profile().Path() + "/planted.log";
    const CCoreLogSettings settings(
        "log4cplus.rootLogger=INFO, Planted\n"
        "log4cplus.appender.Planted=log4cplus::FileAppender\n"
        "log4cplus.appender.Planted.File=" +
        probe +
        "\n"
        "log4cplus.appender.Planted.layout=log4cplus::PatternLayout\n");
    ASSERT_TRUE(settings.Written());
    const std::string path = std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf";
    const struct
    {
        const char* what;
        uid_t owner;
        mode_t mode;
        std::string advice;
        bool command;  // the advice is a command, which ends its line
    } rows[] = {{"root's, open to all", 0, 0666, "выполните: chmod go-w " + ShellWord(path), true},
                {"a register user's", nobody->pw_uid, 0644,
                 "не используется и оставлено как есть; никакая команда не делает написанное в нём другим "
                 "пользователем настройками root: администратор откладывает его целиком и ставит на его место текст "
                 "root",
                 false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, chown(path.c_str(), row.owner, 0));
        ASSERT_EQ(0, chmod(path.c_str(), row.mode));
        Core core = Create();
        ASSERT_TRUE(core.Get());
        std::string printed;
        ASSERT_NO_FATAL_FAILURE(StartAndUndo(core, &printed));
        EXPECT_FALSE(std::filesystem::exists(probe));
        // What puts it right ends the line: a command pasted from "выполните: "
        // to the line's end runs alone.
        const size_t at =
            printed.find("Настройки журнала не прочитаны, пишется журнал по умолчанию: Файл общих настроек " + path);
        ASSERT_NE(std::string::npos, at) << printed;
        const std::string line = printed.substr(at, printed.find('\n', at) - at);
        if (row.command)
            EXPECT_TRUE(line.size() > row.advice.size() &&
                        line.compare(line.size() - row.advice.size(), row.advice.size(), row.advice) == 0)
                << line;
        else
            EXPECT_NE(std::string::npos, line.find(row.advice)) << line;
        EXPECT_EQ(std::string::npos, printed.find("chown")) << printed;
    }
    ASSERT_EQ(0, chown(path.c_str(), 0, 0));
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
}

// nobody's directory, open to all, with a file in it, at the kit user's own
// log directory in the profile's "log": the start goes on, its line giving
// the repair of that log directory, which, run as printed from a directory
// anyone may write, sets nobody's aside whole (nobody's still) and makes the
// user's own, which the next start takes.
TEST_F(CoreInit, AnotherUsersUserLogIsSetAsideByItsRepair)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const CCoreLogSettings settings(
        "log4cplus.logger.KestrinUserLogProbe=INFO, Own\n"
        "log4cplus.additivity.KestrinUserLogProbe=false\n"
        "log4cplus.appender.Own=log4cplus::FileAppender\n"
        "log4cplus.appender.Own.File=${UserLogPath}probe.log\n"
        "log4cplus.appender.Own.layout=log4cplus::PatternLayout\n"
        "log4cplus.appender.Own.layout.ConversionPattern=%m%n\n");
    ASSERT_TRUE(settings.Written());
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string logs = m_host->Profile() / "log";
    const std::string own = logs + "/" + EffectiveUserName();
    std::filesystem::remove_all(own);
    // As root made it for nobody, who filled it and left it open to all.
    ASSERT_EQ(0, mkdir(own.c_str(), 0700));
    ASSERT_EQ(0, chown(own.c_str(), test_support::NobodyId(), static_cast<gid_t>(-1)));
    ASSERT_EQ(
        0, test_support::RunAsNobody([&] {
            const int fd = open((own + "/theirs").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            return chmod(own.c_str(), 0777) == 0 && fd >= 0 && write(fd, "theirs\n", 7) == 7 && close(fd) == 0 ? 0 : 1;
        }));
    struct stat theirs;
    ASSERT_EQ(0, lstat(own.c_str(), &theirs));

    const std::string said = "Директория журналов пользователя " + EffectiveUserName() + " не используется: ";
    const std::string words = "; чтобы исправить, выполните: ";
    std::string printed;
    ASSERT_NO_FATAL_FAILURE(StartAndUndo(core, &printed));
    const size_t line = printed.find(said);
    ASSERT_NE(std::string::npos, line) << printed;
    const size_t at = printed.find(words, line);
    ASSERT_NE(std::string::npos, at) << printed;
    const std::string command = printed.substr(at + words.size(), printed.find('\n', at) - at - words.size());
    EXPECT_EQ(RepairRunForUserLog(own), command);
    ASSERT_EQ(0, RunFromAnyonesDirectory(command)) << command;

    struct stat made;
    ASSERT_EQ(0, lstat(own.c_str(), &made));
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_NE(theirs.st_ino, made.st_ino);
    EXPECT_EQ(geteuid(), made.st_uid);
    EXPECT_EQ(0700u, made.st_mode & 07777);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0 || info.st_ino != theirs.st_ino) continue;
        kept = info.st_uid == theirs.st_uid && (info.st_mode & 07777) == 0777 &&
               test_support::ReadFile(entry.path().string() + "/theirs") == "theirs\n";
    }
    EXPECT_TRUE(kept) << "nobody's directory, whole and nobody's, beside the user's own";

    ASSERT_NO_FATAL_FAILURE(StartAndUndo(core, &printed));
    EXPECT_EQ(std::string::npos, printed.find(said));
}

// nobody's file at today's name of the terminal's day log: the lines go
// beside it, with a WAR line giving the terminal's repair, which, run as
// printed, sets nobody's file aside whole (nobody's still), so that the next
// start writes the day log at its name.
TEST_F(CoreInit, AnotherUsersFileAtTheDayLogsNameGivesTheTerminalsRepair)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const CCoreLogSettings settings(
        "log4cplus.logger.KestrinDayLogProbe=INFO, Day\n"
        "log4cplus.additivity.KestrinDayLogProbe=false\n"
        "log4cplus.appender.Day=log4cplus::TimeBasedRollingFileAppender\n"
        "log4cplus.appender.Day.FilenamePattern=${ProfilePath}${PartnerID}/${Location}/${Terminal}/log/"
        "%d{yyMMdd}.kit.log\n"
        "log4cplus.appender.Day.layout=log4cplus::PatternLayout\n"
        "log4cplus.appender.Day.layout.ConversionPattern=%m%n\n");
    ASSERT_TRUE(settings.Written());
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string dayLog = TerminalDir() + "log/" + test_support::DayText(time(nullptr)) + ".kit.log";
    std::filesystem::remove(dayLog);
    ASSERT_EQ(0, test_support::RunAsNobody([&] {
                  const int fd = open(dayLog.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  return fd >= 0 && write(fd, "theirs\n", 7) == 7 && close(fd) == 0 ? 0 : 1;
              }));
    struct stat theirs;
    ASSERT_EQ(0, lstat(dayLog.c_str(), &theirs));
    std::string terminal = TerminalDir();
    terminal.pop_back();

    const std::string said = "Файл журнала " + dayLog + " не используется: ";
    const std::string advice = "; " + RepairAdviceFor(terminal) + "\n";
    std::string printed;
    ASSERT_NO_FATAL_FAILURE(StartAndUndo(core, &printed));
    const size_t line = printed.find(said);
    ASSERT_NE(std::string::npos, line) << printed;
    EXPECT_EQ(printed.find('\n', line) + 1, printed.find(advice, line) + advice.size()) << printed;
    ASSERT_EQ(0, RunFromAnyonesDirectory(RepairRun(terminal)));

    // Where only root reaches it, beside the terminal, at the path it had.
    const std::string roots = test_support::RootsAsideOf(terminal);
    bool kept = false;
    if (!roots.empty())
        for (const auto& entry : std::filesystem::directory_iterator(roots + "/log")) {
            struct stat info;
            if (lstat(entry.path().c_str(), &info) == 0 && info.st_ino == theirs.st_ino)
                kept = info.st_uid == theirs.st_uid && test_support::ReadFile(entry.path().string()) == "theirs\n";
        }
    EXPECT_TRUE(kept) << "nobody's file, whole and nobody's, set aside for root beside the terminal";
    ASSERT_NO_FATAL_FAILURE(StartAndUndo(core, &printed));
    EXPECT_EQ(std::string::npos, printed.find(said));
    struct stat now;
    ASSERT_EQ(0, lstat(dayLog.c_str(), &now));
    EXPECT_EQ(geteuid(), now.st_uid);
}

// Another user made the lock file before the first start and renames it
// away once it is locked, hoping a second process of the terminal then
// locks a new one: the kit run by root made a lock file of its own in its
// place, which that user cannot move, so only one process runs.
TEST_F(CoreInit, LockFileOfAnotherUserLetsOneProcessIn)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    Core core = Create();
    CSecondInit second(*this);
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string lockFile = TerminalDir() + "this_profile_locked";
    ASSERT_EQ(0, test_support::RunAsNobody([&] {
                  const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
                  return fd >= 0 && close(fd) == 0 ? 0 : 1;
              }));

    ASSERT_EQ(0, core->Init()) << log.All();
    test_support::RunAsNobody([&] { return rename(lockFile.c_str(), (TerminalDir() + "aside").c_str()); });
    const std::string report = second.Report();
    EXPECT_EQ("-591", report.substr(0, report.find('|'))) << report;
}

// Another user's process holds the lock on a lock file of its own in root's
// terminal directory an earlier kit left open to all. It can be no kit of
// this terminal, which is root's: the lock takes its name for a file of its
// own (the lock file holds nobody's rows), and root's kit starts.
TEST_F(CoreInit, LockFileAnotherUsersProcessHoldsGoesWithTheEarlierTree)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string lockFile = TerminalDir() + "this_profile_locked";
    int locked[2];
    ASSERT_EQ(0, pipe(locked));
    const pid_t holder = test_support::StartAsNobody([&] {
        close(locked[0]);
        const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0 || lockf(fd, F_TLOCK, 0) != 0 || write(locked[1], "L", 1) != 1) return 1;
        pause();  // holds the lock until killed
        return 0;
    });
    ASSERT_NE(-1, holder);
    close(locked[1]);
    char answer = 0;
    const bool holding = read(locked[0], &answer, 1) == 1 && answer == 'L';
    close(locked[0]);
    struct stat planted
    {};
    lstat(lockFile.c_str(), &planted);

    const int result = holding ? core->Init() : -1;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_TRUE(holding);
    EXPECT_EQ(0, result) << log.All();
    EXPECT_EQ(
        1, log.Count("Файл блокировки профиля " + lockFile + " удалён: принадлежит другому пользователю (владелец " +
                         UserName(planted.st_uid) + ", права 0" + OctalMode(planted) + "), блокировку держит процесс",
                     ulmarsh::LOG_WAR))
        << log.All();
    struct stat info;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &info));
    EXPECT_EQ(geteuid(), info.st_uid);
    EXPECT_EQ(0, core->UnInit());
}

// An earlier kit's tree, open to all, and its lock file left writable by
// all; another user opened that file and holds a lock of the open file
// description on it, a kind the kit never takes. Init starts as though no
// lock were there: the lock file is made anew, root's alone, and the tree
// closed to others.
TEST_F(CoreInit, OpenFileLockOnTheEarlierLockFileKeepsNoStartOut)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    Core core = Create();
    ASSERT_NO_FATAL_FAILURE(MakeSharedTerminal(core));
    const std::string lockFile = TerminalDir() + "this_profile_locked";
    ASSERT_EQ(0, close(creat(lockFile.c_str(), 0666)));
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));
    struct stat old;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &old));
    const test_support::CFileLockHolder holder(lockFile, true, test_support::FileLock::OpenFile);
    ASSERT_TRUE(holder.Holding());

    log.Clear();
    ASSERT_EQ(0, core->Init()) << log.All();
    for (const char* directory : kTerminalDirectories)
        EXPECT_TRUE(IsPrivateDirectory(TerminalDir() + directory)) << directory;
    struct stat now;
    ASSERT_EQ(0, lstat(lockFile.c_str(), &now));
    EXPECT_NE(old.st_ino, now.st_ino);
    EXPECT_EQ(0600u, now.st_mode & 07777);
    EXPECT_EQ(1, log.Count("Файл блокировки профиля " + lockFile +
                               " удалён: блокировку держит открытый файл (OFD), а не процесс: держателя не назвать",
                           ulmarsh::LOG_WAR))
        << log.All();
    EXPECT_EQ(0, core->UnInit());
}

}  // namespace
}  // namespace kestrin_test
