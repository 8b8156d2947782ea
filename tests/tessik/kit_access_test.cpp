// The ways to the kit (embedded, through liblinqor.so.1) and the single run,
// over the stand-in core.
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "create_qor_object.h"
#include "embedded_qor_object.h"
#include "globals.h"
#include "linqor_object.h"
#include "qor_paths.h"
#include "common/system_text.h"
#include "common/user_name.h"
#include "single_run.h"
#include "support/AsNobody.h"
#include "support/DeepXml.h"
#include "support/LogCapture.h"
#include "support/TestSecrets.h"
#include "test_paths.h"
#include "ToolRun.h"

using tessik_test::CToolSettings;
using tessik_test::HasLine;
using tessik_test::Lines;
using test_support::CLogCapture;

namespace {

// What the tool says of a configuration file whose XML breaks off inside
// an element on its second line.
const char kNotXml[] = "Error parsing Element. [строка 2, столбец 7]";

// The stand-in core's lines so far.
int StubLines(const CLogCapture& log, const std::string& text)
{
    int count = 0;
    for (const std::string& line : log.TextsOf("stub_kestrin")) count += line == text ? 1 : 0;
    return count;
}

class KitAccess : public ::testing::Test
{
protected:
    CToolSettings settings;
    CLogCapture log;

    // Every core made is gone, and with the last one the framework.
    void ExpectAllGone()
    {
        EXPECT_GT(StubLines(log, "created"), 0);
        EXPECT_EQ(StubLines(log, "created"), StubLines(log, "destroyed")) << log.All();
        EXPECT_FALSE(tessik_test::FrameworkLoaded());
    }
};

TEST_F(KitAccess, EachWayReachesTheCore)
{
    struct CWay
    {
        int type;
        bool linqor;
    };
    for (const CWay way : {CWay{0, false}, CWay{1, true}, CWay{7, false}}) {
        {
            std::shared_ptr<IQorObject> qor = CreateQorObject(static_cast<IQorObject::InterfaceType>(way.type));
            EXPECT_EQ(way.linqor, dynamic_cast<CLinqorObject*>(qor.get()) != nullptr) << way.type;
            EXPECT_EQ("1.17.2230.12345678", qor->GetVersion()) << way.type;
            EXPECT_EQ(0, qor->Init());
            EXPECT_EQ("stub error -595", qor->GetErrorText(-595));
            EXPECT_TRUE(tessik_test::FrameworkLoaded());
        }
        ExpectAllGone();
    }
}

TEST_F(KitAccess, SeveralEmbeddedKitsShareOneBoot)
{
    {
        CEmbeddedQorObject first, second;
        EXPECT_EQ(first.GetVersion(), second.GetVersion());
    }
    EXPECT_EQ(1, log.Count("Инициализация приложения успешна !"));
    ExpectAllGone();
}

TEST_F(KitAccess, SettingsOfTheToolsFileReachTheCore)
{
    struct CRow
    {
        std::string partner;
        std::string expected;
        bool notNumber;
    };
    for (const CRow& row :
         {CRow{"12345678901234", "PartnerID=12345678901234", false}, CRow{"shop", "PartnerID=0", true}}) {
        settings.SetToolConfig("<QOR><Init Terminal=\"7\" PartnerID=\"" + row.partner + "\" ProxyPort=\"8080\" " +
                               "KeyPassword=\"" + test_support::kKeyPassword + "\" ProxyUserPass=\"" +
                               test_support::kProxyUserPass + "\"/></QOR>");
        log.Clear();
        testing::internal::CaptureStdout();
        {
            CEmbeddedQorObject qor;
            EXPECT_EQ(0, ApplyConfiguration(qor));
        }
        const auto printed = Lines(testing::internal::GetCapturedStdout());
        EXPECT_EQ(1, StubLines(log, row.expected)) << log.All();
        EXPECT_EQ(1, StubLines(log, "Terminal=7"));
        EXPECT_EQ(1, StubLines(log, "ProxyPort=8080"));
        EXPECT_EQ(0, log.Count(test_support::kKeyPassword));
        EXPECT_EQ(0, log.Count(test_support::kProxyUserPass));
        // Each missing attribute is named, in the table's order, then a
        // partner that is no number, with the number the kit takes.
        std::vector<std::string> warnings = {
            "Warning: Location attribute not found",     "Warning: KeyFilePath attribute not found",
            "Warning: CertFilePath attribute not found", "Warning: ConnectionString attribute not found",
            "Warning: ProxyHost attribute not found",    "Warning: ProxyUserId attribute not found"};
        if (row.notNumber)
            warnings.push_back("Warning: " + ConfigurationPath() + ": PartnerID=\"" + row.partner +
                               "\" is not a number, 0 is used");
        EXPECT_EQ(warnings, printed);
    }
}

// The tool's settings are its user's alone: a password in them that group
// or others may read is named, with the file, its mode and the command that
// closes it, never its value; one only its user reads, or an empty one, is
// not. The settings reach the core either way.
TEST_F(KitAccess, PasswordInSettingsOthersMayReadIsNamedNeverShown)
{
    const std::string both = std::string("KeyPassword=\"") + test_support::kKeyPassword + "\" ProxyUserPass=\"" +
                             test_support::kProxyUserPass + "\"";
    const struct
    {
        const char* what;
        mode_t mode;
        std::string passwords;
        std::vector<std::string> said;
    } rows[] = {
        {"every user may read", 0644, both, {"KeyPassword", "ProxyUserPass"}},
        {"its group may read",
         0640,
         std::string("KeyPassword=\"") + test_support::kKeyPassword + "\"",
         {"KeyPassword"}},
        {"its user's alone", 0600, both, {}},
        {"the passwords are empty", 0644, "KeyPassword=\"\" ProxyUserPass=\"\"", {}},
    };
    const std::string path = ConfigurationPath();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        settings.SetToolConfig("<QOR><Init Terminal=\"7\" " + row.passwords + "/></QOR>");
        ASSERT_EQ(0, chmod(path.c_str(), row.mode));
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(row.mode));
        log.Clear();
        testing::internal::CaptureStdout();
        {
            CEmbeddedQorObject qor;
            EXPECT_EQ(0, ApplyConfiguration(qor));
        }
        const std::string output = testing::internal::GetCapturedStdout();
        const auto printed = Lines(output);
        for (const std::string& name : row.said)
            EXPECT_TRUE(HasLine(printed, "Warning: " + path + ": the password " + name +
                                             " is in a file group or others may read (mode " + mode + "): chmod 600 " +
                                             path))
                << output;
        EXPECT_EQ(row.said.size(),
                  static_cast<size_t>(std::count_if(
                      printed.begin(), printed.end(),
                      [](const auto& line) { return line.find("group or others may read") != std::string::npos; })))
            << output;
        EXPECT_EQ(1, StubLines(log, "Terminal=7"));
        for (const char* secret : {test_support::kKeyPassword, test_support::kProxyUserPass}) {
            EXPECT_EQ(std::string::npos, output.find(secret));
            EXPECT_EQ(0, log.Count(secret));
        }
    }
}

TEST_F(KitAccess, SingleRunLines)
{
    struct CRow
    {
        const char* what;
        std::string toolConfig;
        std::map<std::string, std::string> env;
        std::vector<std::string> tail;  // the lines after "qor installed in:..."
        bool echoed;
        bool finalized;
    };
    const std::string configPath = std::string(QOR_SYSCONFDIR) + "/qor/tessik.xml";
    const std::string ownPath = ConfigurationPath(EffectiveUserName());
    const std::vector<CRow> rows = {
        {"all well", tessik_test::kFullToolConfig, {}, {"QOR Initialization: OK", "Echo: OK"}, true, true},
        {"Init fails",
         tessik_test::kFullToolConfig,
         {{"StubInitResult", "-595"}},
         {"QOR Initialization: FAILED (stub error -595)"},
         false,
         false},
        {"Echo fails",
         tessik_test::kFullToolConfig,
         {{"StubEchoResult", "-583"}},
         {"QOR Initialization: OK", "Echo: FAILED (stub error -583)"},
         true,
         false},
        {"no QOR element",
         "<Other/>",
         {},
         {"Warning: QOR element not found", "QOR Initialization: OK", "Echo: OK"},
         true,
         true},
        {"no Init element",
         "<QOR/>",
         {},
         {"Warning: Init element not found", "QOR Initialization: OK", "Echo: OK"},
         true,
         true},
        {"no configuration file",
         "",
         {},
         {"Error on loading configuration file " + ownPath + ": " + ErrnoText(ENOENT) + "; " + configPath + ": " +
          ErrnoText(ENOENT)},
         false,
         false},
        {"configuration nested too deep",
         "<QOR>" + test_support::NestedXml(20000) + "</QOR>",
         {},
         {"Error on loading configuration file " + ownPath + ": " + ErrnoText(ENOENT) + "; " + configPath +
          ": элементы вложены глубже 256 уровней"},
         false,
         false},
        {"configuration not XML",
         "<QOR>\n<Init Terminal=\"7\"",
         {},
         {"Error on loading configuration file " + ownPath + ": " + ErrnoText(ENOENT) + "; " + configPath + ": " +
          kNotXml},
         false,
         false},
    };
    for (const CRow& row : rows) {
        settings.SetToolConfig(row.toolConfig);
        settings.SetEnv(row.env);
        log.Clear();
        testing::internal::CaptureStdout();
        SingleRun(IQorObject::Embedded);
        const auto lines = Lines(testing::internal::GetCapturedStdout());
        ASSERT_GE(lines.size(), 3u) << row.what;
        EXPECT_EQ("Creating QOR: OK", lines[0]) << row.what;
        EXPECT_EQ("QOR version: 1.17.2230.1234-5678", lines[1]) << row.what;
        EXPECT_EQ("qor installed in:" + std::string(STUB_LINQOR).substr(0, std::string(STUB_LINQOR).rfind('/')),
                  lines[2])
            << row.what;
        EXPECT_EQ(row.tail, std::vector<std::string>(lines.begin() + 3, lines.end())) << row.what;
        EXPECT_EQ(row.echoed ? 1 : 0, log.Count("LiteEcho terminal")) << row.what;
        EXPECT_EQ(row.finalized ? 1 : 0, log.Count("UnInit terminal")) << row.what;
        ExpectAllGone();
    }
}

// Several register users of one machine each have a settings file of their
// own beside the shared one, which the tool of that user reads instead; one
// that is there but does not load is not passed over.
TEST_F(KitAccess, TheUsersOwnSettingsFileStandsBeforeTheSharedOne)
{
    struct CRow
    {
        const char* what;
        std::string own;  // "": none; "/": a directory at its name
        int result;
        std::string terminal;  // the Terminal the core got, or "" for none
        std::string reason;    // of the error line, which names the user's file
    };
    const std::vector<CRow> rows = {
        {"the user's own", "<QOR><Init Terminal=\"9\"/></QOR>", 0, "Terminal=9", ""},
        {"none of the user's own: the shared one", "", 0, "Terminal=7", ""},
        {"a directory at the user's name", "/", -1, "", ErrnoText(EISDIR)},
        {"the user's own not XML", "<QOR>\n<Init Terminal=\"9\"", -1, "", kNotXml},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string own = settings.SetUserToolConfig(EffectiveUserName(), row.own == "/" ? "" : row.own);
        if (row.own == "/") std::filesystem::create_directory(own);
        log.Clear();
        testing::internal::CaptureStdout();
        {
            CEmbeddedQorObject qor;
            EXPECT_EQ(row.result, ApplyConfiguration(qor));
        }
        const auto printed = Lines(testing::internal::GetCapturedStdout());
        for (const char* terminal : {"Terminal=7", "Terminal=9"})
            EXPECT_EQ(row.terminal == terminal ? 1 : 0, StubLines(log, terminal)) << terminal;
        if (row.result < 0) {
            EXPECT_EQ(std::vector<std::string>{"Error on loading configuration file " + own + ": " + row.reason},
                      printed);
        }
        std::filesystem::remove_all(own);
    }
}

// A second register user's tool, as that user runs it: the shared file,
// root's and 0600, is refused with the system's reason (in the tool's
// KOI8-R locale, shown as UTF-8); with a file of its own it checks its own
// terminal.
TEST_F(KitAccess, AnotherUsersToolReadsItsOwnSettingsFile)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor";
    const std::string shared = directory + "/tessik.xml";
    if (test_support::RunAsNobody([&] { return access(directory.c_str(), X_OK) == 0 ? 0 : 1; }) != 0)
        GTEST_SKIP() << "nobody cannot reach " << directory;
    // The settings nobody reads, and the profile as an earlier kit made it;
    // the stand-in core logs in a directory of nobody's alone, as no
    // appender takes one others may write.
    settings.SetEnv({});
    settings.LogStubToFile("nobody/");
    ASSERT_EQ(0, chmod(shared.c_str(), 0600));
    std::filesystem::create_directories(settings.Profile() + "nobody");
    ASSERT_EQ(0, chmod(settings.Var().Path().c_str(), 0755));
    ASSERT_EQ(0, chmod(settings.Profile().c_str(), 01777));
    const passwd* nobody = getpwnam("nobody");
    ASSERT_EQ(0, chmod((settings.Profile() + "nobody").c_str(), 0700));
    ASSERT_EQ(0, chown((settings.Profile() + "nobody").c_str(), nobody->pw_uid, nobody->pw_gid));
    const std::string asNobody = "--reuid=" + std::to_string(nobody->pw_uid) +
                                 " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups env -u LANGUAGE '" +
                                 TESSIK_STUB + "'";

    const auto refused = Lines(tessik_test::RunTool("setpriv", asNobody).output);
    // Both files looked at, the user's own first: the shared one is not the
    // one to open up.
    EXPECT_TRUE(HasLine(refused, "Error on loading configuration file " + ConfigurationPath("nobody") +
                                     ": Нет такого файла или каталога; " + shared + ": Отказано в доступе"))
        << testing::PrintToString(refused);
    EXPECT_FALSE(HasLine(refused, "QOR Initialization: OK"));

    const std::string own = settings.SetUserToolConfig("nobody", "<QOR><Init Terminal=\"9\"/></QOR>");
    ASSERT_EQ(0, chown(own.c_str(), nobody->pw_uid, nobody->pw_gid));
    ASSERT_EQ(0, chmod(own.c_str(), 0600));
    const auto checked = Lines(tessik_test::RunTool("setpriv", asNobody).output);
    EXPECT_TRUE(HasLine(checked, "QOR Initialization: OK")) << testing::PrintToString(checked);
    EXPECT_NE(std::string::npos, settings.StubLog("nobody/").find("Terminal=9")) << settings.StubLog("nobody/");
}

// liblinqor.so.1 as several threads of a host use it at once.
TEST_F(KitAccess, LinqorFromSeveralThreads)
{
    void* library = dlopen(STUB_LINQOR, RTLD_NOW);
    ASSERT_NE(nullptr, library) << dlerror();
    typedef ulmarsh::Interface* (*CreateQorEx)(const char*);
    typedef void (*DeleteQor)(ulmarsh::Interface*);
    auto create = reinterpret_cast<CreateQorEx>(dlsym(library, "CreateQorEx"));
    auto remove = reinterpret_cast<DeleteQor>(dlsym(library, "DeleteQor"));
    ASSERT_TRUE(create != nullptr && remove != nullptr);

    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                ulmarsh::Interface* qor = create("loyalty::IKestrin(1.11)");
                if (qor == nullptr) {
                    ++failures;
                    continue;
                }
                remove(qor);
                remove(qor);  // given back already: nothing
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
    remove(nullptr);
    int unknown = 0;
    remove(reinterpret_cast<ulmarsh::Interface*>(&unknown));
    EXPECT_EQ(60, StubLines(log, "created"));
    EXPECT_EQ(nullptr, create("no::ISuchInterface"));
    dlclose(library);
    ExpectAllGone();
}

typedef ulmarsh::Interface* (*CreateQorEx)(const char*);

// What CreateQorEx(iid) says on standard error when it gives NULL: its
// "liblinqor:" lines, or "<not NULL>".
std::vector<std::string> RefusalOf(CreateQorEx create, const char* iid)
{
    testing::internal::CaptureStderr();
    const bool refused = create(iid) == nullptr;
    const std::string printed = testing::internal::GetCapturedStderr();
    if (!refused) return {"<not NULL>"};
    std::vector<std::string> said;
    for (const std::string& line : Lines(printed))
        if (line.compare(0, 10, "liblinqor:") == 0) said.push_back(line);
    return said;
}

// log4cplus stays loaded when liblinqor goes and cannot be initialised again
// once the count of its holders fell to nothing: a register that unloads
// the kit and loads it again must find logging as it left it.
TEST_F(KitAccess, LinqorLoadedAgainAfterItWasUnloaded)
{
    const auto run = tessik_test::RunTool(LINQOR_RELOAD_HOST, std::string(STUB_LINQOR) + " 'loyalty::IKestrin(1.11)'");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ((std::vector<std::string>{"round 1 ended", "round 2 ended"}), Lines(run.output));
}

// A host that cannot start the kit has no log yet: liblinqor names the step
// that failed and its path in one line on standard error.
TEST_F(KitAccess, LinqorSaysOnStandardErrorWhyItGivesNull)
{
    void* library = dlopen(STUB_LINQOR, RTLD_NOW);
    ASSERT_NE(nullptr, library) << dlerror();
    auto create = reinterpret_cast<CreateQorEx>(dlsym(library, "CreateQorEx"));
    ASSERT_NE(nullptr, create);
    const std::string directory = std::filesystem::canonical(STUB_LINQOR).parent_path().string();
    const std::string envVars = std::string(QOR_SYSCONFDIR) + "/qor/env_vars.xml";
    struct CRow
    {
        const char* iid;
        bool envVarsUnusable;
        std::string line;
    };
    const CRow rows[] = {
        {nullptr, false, "no interface identifier: " + directory + "/liblinqor.so.1"},
        {"loyalty::IKestrin(1.11)", true,
         "preparing the framework's settings (-522): Ошибка при создании фабрики: Ошибка при загрузке файла "
         "конфигурации " +
             envVars + " " + ErrnoText(EISDIR)},
        {"no::ISuchInterface", false, "creating \"QOR\" as no::ISuchInterface: " + directory},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.line);
        // A directory where the framework reads and writes its settings file.
        if (row.envVarsUnusable) std::filesystem::create_directory(envVars);
        const std::vector<std::string> said = RefusalOf(create, row.iid);
        if (row.envVarsUnusable) std::filesystem::remove(envVars);
        EXPECT_EQ(std::vector<std::string>{"liblinqor: CreateQorEx gives NULL: " + row.line}, said);
    }
    dlclose(library);
    EXPECT_FALSE(tessik_test::FrameworkLoaded());
}

// Settings every kit reads that another than root could have written
// (qor.conf a register user owns, env_vars.xml root's but open to all
// writes) refuse root's start before a byte of them is read: the host is
// told the file, its owner and mode, and what puts it right: the command
// that closes root's to others' writes; for the user's, that root sets it
// aside and puts root's text in its place, no command making it root's.
TEST_F(KitAccess, SettingsAnotherCouldHaveWrittenRefuseRootsStart)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    settings.SetEnv({});
    void* library = dlopen(STUB_LINQOR, RTLD_NOW);
    ASSERT_NE(nullptr, library) << dlerror();
    auto create = reinterpret_cast<CreateQorEx>(dlsym(library, "CreateQorEx"));
    ASSERT_NE(nullptr, create);
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor/";
    const struct
    {
        const char* name;
        uid_t owner;
        mode_t mode;
        std::string said;
    } rows[] = {{"qor.conf", nobody->pw_uid, 0644, "(владелец nobody, права 0644)"},
                {"env_vars.xml", 0, 0666, "(владелец root, права 0666)"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = directory + row.name;
        struct stat before = {};
        ASSERT_EQ(0, stat(path.c_str(), &before));
        ASSERT_EQ(0, chown(path.c_str(), row.owner, 0));
        ASSERT_EQ(0, chmod(path.c_str(), row.mode));
        const std::vector<std::string> said = RefusalOf(create, "loyalty::IKestrin(1.11)");
        ASSERT_EQ(0, chown(path.c_str(), before.st_uid, before.st_gid));
        ASSERT_EQ(0, chmod(path.c_str(), before.st_mode & 07777));
        ASSERT_EQ(1u, said.size()) << testing::PrintToString(said);
        EXPECT_NE(std::string::npos, said[0].find("Файл общих настроек " + path + " " + row.said)) << said[0];
        // The line ends in the command, or in what root does instead.
        const std::string end =
            row.owner != 0 ? "(README, раздел \"Moving from an older kit\")" : "выполните: chmod go-w " + path;
        EXPECT_EQ(end, said[0].substr(said[0].size() - std::min(said[0].size(), end.size()))) << said[0];
        EXPECT_EQ(std::string::npos, said[0].find("chown")) << said[0];
    }
    dlclose(library);
    EXPECT_FALSE(tessik_test::FrameworkLoaded());
}

// After a first start as root, the register's own user is told why the
// framework cannot use root's settings: a file it cannot read, or, with no
// file yet, a directory it cannot write; the two lines differ.
TEST_F(KitAccess, LinqorTellsAnotherUserWhyRootsSettingsAreClosedToIt)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor";
    const std::string envVars = directory + "/env_vars.xml";
    if (test_support::RunAsNobody([&] { return access(directory.c_str(), X_OK) == 0 ? 0 : 1; }) != 0)
        GTEST_SKIP() << "nobody cannot reach " << directory;
    // The framework loaded already, as root found it: the other user's start
    // stops at the settings and nowhere before.
    const std::string framework = std::filesystem::path(REAL_LINQOR).parent_path() / "libulmarsh.so.1";
    void* loaded = dlopen(framework.c_str(), RTLD_NOW);
    ASSERT_NE(nullptr, loaded) << dlerror();
    void* library = dlopen(STUB_LINQOR, RTLD_NOW);
    ASSERT_NE(nullptr, library) << dlerror();
    auto create = reinterpret_cast<CreateQorEx>(dlsym(library, "CreateQorEx"));
    ASSERT_NE(nullptr, create);
    const std::string refusal =
        "liblinqor: CreateQorEx gives NULL: preparing the framework's settings (-522): "
        "Ошибка при создании фабрики: Ошибка при ";
    for (const bool rootsFile : {true, false}) {
        SCOPED_TRACE(rootsFile ? "root's env_vars.xml, 0640" : "no env_vars.xml in root's directory, 0755");
        const std::vector<std::string> expected = {
            refusal +
            (rootsFile ? "загрузке файла конфигурации " + envVars + " " : "сохранении файла " + envVars + ": ") +
            ErrnoText(EACCES)};
        std::filesystem::remove(envVars);
        ASSERT_EQ(0, chmod(directory.c_str(), 0755));
        if (rootsFile) {
            settings.SetEnv({});
            ASSERT_EQ(0, chmod(envVars.c_str(), 0640));
        }
        EXPECT_EQ(0, test_support::RunAsNobody([&] {
                      const std::vector<std::string> said = RefusalOf(create, "loyalty::IKestrin(1.11)");
                      if (said == expected) return 0;
                      for (const std::string& line : said) std::printf("said: %s\n", line.c_str());
                      return 1;
                  }));
    }
    dlclose(library);
    dlclose(loaded);
}

TEST_F(KitAccess, LinqorWithoutDeleteQorFailsCleanly)
{
    test_support::CTempDir kit;
    std::filesystem::create_directories(kit / "lib");
    std::filesystem::copy_file(TESSIK_STUB, kit / "tessik");
    std::filesystem::copy_file(NO_DELETE_LINQOR, kit / "lib/liblinqor.so.1");
    const auto run = tessik_test::RunTool(kit / "tessik", "-linqor");
    EXPECT_EQ(0, run.status) << run.output;
    const auto lines = Lines(run.output);
    ASSERT_EQ(3u, lines.size()) << run.output;
    EXPECT_NE(std::string::npos, lines[2].find("undefined symbol: DeleteQor")) << run.output;
}

}  // namespace
