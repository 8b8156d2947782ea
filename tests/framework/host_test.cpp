// The framework library driven the way a host drives it: dlopen, then
// query_interface, InitFramework, Init, CreateObject, Shutdown, Release.
#include "framework_init_interface.h"
#include "probe.h"
#include "qor_paths.h"
#include "support/DeepXml.h"
#include "support/LogCapture.h"
#include "support/Watchdog.h"
#include "support/TestSecrets.h"
#include "support/ModuleChecks.h"
#include "support/TempDir.h"
#include "test_factory.h"
#include "test_paths.h"

#include <boost/filesystem.hpp>
#include <fstream>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>


using test_probe::IProbe;
using test_probe::IsLoaded;
using test_support::CLogCapture;
using test_support::CModuleVersion;
using test_support::CTempDir;
using test_support::ExportedSymbols;
using test_support::ReadModuleVersion;
using ulmarsh::SI;

namespace {

// The entry point hands back the base Interface pointer whatever id was asked for, so callers
// static_cast the result to the interface the id names.
typedef ulmarsh::Interface* (*QueryInterface)(const char* id);

// The key password sits in the default environment as an ordinary attribute, which lets the
// bootstrap test search the captured log for it.
const std::string kDefaultEnvText = std::string(
                                        "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
                                        "<EnvVars Version=\"1.4\" Greeting=\"from-env\" KeyPassword=\"") +
                                    test_support::kKeyPassword + "\"/>";
// Points into kDefaultEnvText, so that string has to stay defined above this line and unchanged
// for the life of the process.
const char* const kDefaultEnv = kDefaultEnvText.c_str();

// beta is listed before alpha on purpose of the load test. In the placeholders the part before the
// colon is a variable name and the part after it a fallback: with Greeting="from-env" in the
// environment, {Greeting:hello} becomes from-env.
const char* const kHostConfig =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
    "<WYR_Config version=\"2.0\"><module name=\"beta\"/><module name=\"alpha\"/><common/>"
    "<object name=\"Factory\">"
    "<object name=\"AlphaProbe\" typeid=\"" ALPHA_TYPE_ID
    "\">"
    "<config Greeting=\"{Greeting:hello}\" Base=\"{profile}base\"/></object>"
    "</object></WYR_Config>";

// Nested deeper than any reader takes.
const std::string kDeepConfig = "<WYR_Config version=\"2.0\">" + test_support::NestedXml(20000) + "</WYR_Config>";
// The environment text has a nesting check of its own, so it needs a deep document separate from
// the configuration's: 20000 levels against a limit of 256.
const std::string kDeepEnv = "<EnvVars Version=\"1.4\">" + test_support::NestedXml(20000) + "</EnvVars>";

// Gives a test its own dlopen handle, profile name and settings directory, so saved environment
// files and loaded modules don't carry over to the next test.
class Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the symbols at once, so an unresolved one fails here with a dlerror
        // text rather than at some later call. RTLD_LOCAL keeps the library's symbols out of the
        // lookup for libraries loaded afterwards.
        library = dlopen(FRAMEWORK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        query = reinterpret_cast<QueryInterface>(dlsym(library, "query_interface"));
        ASSERT_NE(nullptr, query);
        // unique_path replaces each % with a random hexadecimal digit, which keeps concurrent runs
        // from sharing one env_vars.xml.
        profile = boost::filesystem::unique_path("hosttest-%%%%-%%%%").string();
        settingsDir = std::string(QOR_SYSCONFDIR) + "/" + profile + "/";
        boost::filesystem::create_directories(settingsDir);
    }
    // GoogleTest calls this even after a fatal assertion in SetUp, so library may still be null.
    // The error_code overload keeps a failed removal from throwing.
    void TearDown() override
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(settingsDir, ignored);
        if (library != nullptr) dlclose(library);
    }

    // The pointer needs no Release: the object isn't reference counted, and repeated queries
    // return the same address.
    ulmarsh::IFrameworkInit* Framework() const
    {
        return static_cast<ulmarsh::IFrameworkInit*>(query(ulmarsh::IFrameworkInit::IID));
    }
    // Returns null when bootstrap fails. Otherwise the caller holds a reference to the factory and
    // must release it before TearDown closes the library whose code it runs.
    ulmarsh::IFactory* Start(const char* config, const char* env = kDefaultEnv) const
    {
        return Framework()->InitFramework(config, env, profile.c_str(), profileDir.PathWithSlash().c_str());
    }

    void* library = nullptr;
    QueryInterface query = nullptr;
    std::string profile;
    std::string settingsDir;
    // As a member it is destroyed after TearDown, so the directory outlasts the loaded library.
    CTempDir profileDir;
};

TEST_F(Host, RunsFromBootstrapToUnload)
{
    // Must exist before Start, because the environment record counted below is logged during
    // bootstrap.
    CLogCapture log;
    ulmarsh::IFactory* factory = Start(kHostConfig);
    ASSERT_NE(nullptr, factory);
    ASSERT_EQ(0, factory->Init());
    EXPECT_TRUE(IsLoaded("alpha"));
    EXPECT_TRUE(IsLoaded("beta"));
    {
        // The inner scope drops the probe before Shutdown; a live one would be reported as an
        // undeleted object and would still need alpha's code.
        SI<IProbe> probe;
        probe.Attach(static_cast<IProbe*>(factory->CreateObject("AlphaProbe", IProbe::IID, nullptr)));
        ASSERT_TRUE(probe.Get());
        EXPECT_STREQ("alpha", probe->GetModuleName());
        EXPECT_STREQ("from-env", probe->GetSetting("Greeting"));
        EXPECT_EQ(profileDir / "base", probe->GetSetting("Base"));
        EXPECT_EQ(1, *SI<ulmarsh::IObject>(probe.Get())->GetId());
    }
    EXPECT_EQ(0, factory->Shutdown());
    // Release returns the references left, so 0 shows that nothing else holds the factory.
    EXPECT_EQ(0, factory->Release());
    EXPECT_FALSE(IsLoaded("alpha"));
    EXPECT_FALSE(IsLoaded("beta"));
    EXPECT_EQ(0, log.Count("Обнаружены неудаленные объекты"));
    EXPECT_EQ(0, log.Count(test_support::kKeyPassword));
    EXPECT_EQ(1, log.Count("Переменные окружения Factory", 20000));

    struct stat st;
    // No env_vars.xml existed beforehand, so bootstrap itself wrote it from the default text. The
    // 07777 mask also covers the setuid, setgid and sticky bits: 0640 means owner read and write,
    // group read, nothing for others.
    ASSERT_EQ(0, stat((settingsDir + "env_vars.xml").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST_F(Host, AnswersOnlyItsTwoInterfaces)
{
    // Ids of interfaces that exist elsewhere in the framework are refused too; a factory is
    // obtained through InitFramework, not through the entry point.
    EXPECT_EQ(nullptr, query("ulmarsh::IFactory_V5"));
    EXPECT_EQ(nullptr, query("ulmarsh::Interface"));
    EXPECT_EQ(nullptr, query(""));
    EXPECT_EQ(Framework(), Framework());
    EXPECT_EQ(0, Framework()->AddRef());
    EXPECT_EQ(0, Framework()->Release());
    auto* info = static_cast<ulmarsh::IModuleInfo*>(query(ulmarsh::IModuleInfo::IID));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ((CModuleVersion{1, 4, 2230, "Feb  9 2016"}), ReadModuleVersion(info));
}

TEST_F(Host, LibraryExportsOnlyQueryInterface)
{
    EXPECT_EQ(std::vector<std::string>{"query_interface"}, ExportedSymbols(FRAMEWORK_LIBRARY));
}

TEST_F(Host, EnvironmentComesFromTheProfileAndTheFile)
{
    // The temporary stream is flushed and closed at the end of this statement, before Start reads
    // the file. Its profile value must win over the directory passed to InitFramework.
    std::ofstream(settingsDir + "env_vars.xml") << "<EnvVars Version=\"1.4\" profile=\"/elsewhere/\" Terminal=\"T7\"/>";
    ulmarsh::IFactory* factory = Start(kHostConfig);
    ASSERT_NE(nullptr, factory);
    SI<ulmarsh::IObject> root(factory);
    EXPECT_STREQ("/elsewhere/", root->GetEnvVar("profile", "", 3));
    EXPECT_STREQ("T7", root->GetEnvVar("Terminal", "", 3));
    EXPECT_STREQ("1.4", root->GetEnvVar("Version", "", 3));
    // root holds its own reference, so it has to go first for the factory's Release to return 0.
    root.Release();
    EXPECT_EQ(0, factory->Release());
}

TEST_F(Host, ConfigurationMayBeSplitOverFiles)
{
    // Written before Start because the ref is resolved during bootstrap, relative to the profile
    // directory.
    profileDir.Write("objects.xml",
                     "<objects><object name=\"Factory\"><object name=\"AlphaProbe\" typeid=\"" ALPHA_TYPE_ID
                     "\"><config Greeting=\"split\"/></object></object></objects>");
    ulmarsh::IFactory* factory = Start(
        "<WYR_Config version=\"2.0\"><module name=\"alpha\"/><ref file=\"objects.xml\" path=\"\" childs=\"\"/>"
        "</WYR_Config>");
    ASSERT_NE(nullptr, factory);
    ASSERT_EQ(0, factory->Init());
    {
        SI<IProbe> probe;
        probe.Attach(static_cast<IProbe*>(factory->CreateObject("AlphaProbe", IProbe::IID, nullptr)));
        ASSERT_TRUE(probe.Get());
        EXPECT_STREQ("split", probe->GetSetting("Greeting"));
    }
    factory->Shutdown();
    factory->Release();
}

TEST_F(Host, BootstrapFailuresGiveNothing)
{
    struct Case
    {
        const char* config;
        const char* env;
        std::string logged;
    };
    // The rows fail in turn on a mismatched tag, an absent referenced file, a document without a
    // root element, an empty environment, and excessive depth in either text.
    const Case cases[] = {
        {"<WYR_Config version=\"2.0\">\n<common/>\n<object name=\"x\"></WYR_Config>", kDefaultEnv,
         "Ошибка загрузки конфигурации приложения: ErrorID: "},
        {"<WYR_Config><ref file=\"absent.xml\" path=\"\"/></WYR_Config>", kDefaultEnv,
         "Invalid ref in xml file or error on load file"},
        {"<?xml version=\"1.0\"?><!-- nothing -->", kDefaultEnv, "Ошибка загрузки конфигурации приложения: "},
        {kHostConfig, "", "Ошибка при разборе умолчательного файла конфигурации env_vars.xml "},
        {kDeepConfig.c_str(), kDefaultEnv, "XML конфигурация приложения: элементы вложены глубже 256 уровней"},
        {kHostConfig, kDeepEnv.c_str(), "XML env_vars.xml (умолчательный текст): элементы вложены глубже 256 уровней"},
    };
    for (const Case& c : cases) {
        // A saved file takes precedence over the env argument, so one left by an earlier row would
        // hide the bad environment texts.
        boost::filesystem::remove(settingsDir + "env_vars.xml");
        CLogCapture log;
        test_support::CWatchdog watchdog(c.logged);
        EXPECT_EQ(nullptr, Start(c.config, c.env)) << c.logged;
        EXPECT_EQ(1, log.Count(c.logged, 40000)) << log.All();
    }
    const char* dir = profileDir.PathWithSlash().c_str();
    // One argument is null per call while the other three stay valid, so a missing check on any of
    // the four shows up separately.
    EXPECT_EQ(nullptr, Framework()->InitFramework(nullptr, kDefaultEnv, profile.c_str(), dir));
    EXPECT_EQ(nullptr, Framework()->InitFramework(kHostConfig, nullptr, profile.c_str(), dir));
    EXPECT_EQ(nullptr, Framework()->InitFramework(kHostConfig, kDefaultEnv, nullptr, dir));
    EXPECT_EQ(nullptr, Framework()->InitFramework(kHostConfig, kDefaultEnv, profile.c_str(), nullptr));

    CLogCapture log;
    EXPECT_EQ(nullptr, Start("<WYR_Config version=\"2.0\">\n<common/>\n<object name=\"x\"></WYR_Config>"));
    // The object opened on the third line meets the closing WYR_Config tag on that same line,
    // hence row 3.
    EXPECT_EQ(1, log.Count(" row: 3", 40000)) << log.All();

    // With the directory gone the default environment parses but can't be saved, and that alone
    // must make bootstrap return null.
    boost::filesystem::remove_all(settingsDir);
    EXPECT_EQ(nullptr, Start(kHostConfig));
    EXPECT_EQ(1, log.Count("Ошибка при сохранении файла " + settingsDir + "env_vars.xml", 40000));
}

}  // namespace
