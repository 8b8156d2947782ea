// The tool's application object: reference counting around one boot, the
// single instance, the host errors of a failed boot, and the data directory
// the boot makes.
#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "globals.h"
#include "qor_paths.h"
#include "support/LogCapture.h"
#include "ToolRun.h"

using tessik_test::CToolSettings;
using test_support::CLogCapture;

namespace {

TEST(Application, TwoReferencesBootOnceAndShutDownOnce)
{
    CToolSettings settings;
    CLogCapture log;
    app.AddRef();
    app.AddRef();
    EXPECT_TRUE(app.IsInitialized());
    app.Release();
    EXPECT_TRUE(app.IsInitialized()) << "one reference is still held";
    app.Release();
    EXPECT_FALSE(app.IsInitialized());
    EXPECT_FALSE(tessik_test::FrameworkLoaded());
    EXPECT_EQ(1, log.Count("Инициализация приложения успешна !")) << log.All();
    EXPECT_EQ(1, log.Count("Завершение работы приложения выполнено")) << log.All();
    EXPECT_EQ(settings.Profile(), app.GetProfilePath());
}

// qor.conf names a VAR that does not exist yet: what the boot makes above the
// profile root is the site's own, open to no other user; the root is open to
// every user and sticky. The modes are the kit's, whatever the umask.
TEST(Application, MakesAMissingVarForItsOwnerAndTheProfileRootForAll)
{
    CToolSettings settings;
    const std::string var = settings.Var() / "site/var";
    std::ofstream(std::string(QOR_SYSCONFDIR) + "/qor/qor.conf") << "VAR=" << var << "\n";
    const mode_t umaskBefore = umask(0);
    app.AddRef();
    const bool booted = app.IsInitialized();
    const std::string profile = app.GetProfilePath();
    app.Release();
    umask(umaskBefore);
    EXPECT_TRUE(booted);
    EXPECT_EQ(var + "/lib/qor/", profile);
    struct CCase
    {
        std::string directory;
        mode_t mode;
    };
    const CCase cases[] = {
        {settings.Var() / "site", 0755},
        {var, 0755},
        {var + "/lib", 0755},
        {profile, 0755},
    };
    for (const CCase& c : cases) {
        struct stat info;
        ASSERT_EQ(0, lstat(c.directory.c_str(), &info)) << c.directory;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.directory;
        EXPECT_EQ(c.mode, info.st_mode & 07777) << c.directory;
    }
}

TEST(Application, ASecondApplicationIsRefused)
{
    CLogCapture log;
    ulmarsh::CWYRApplication second("qor", "other");
    EXPECT_EQ(&app, ulmarsh::CWYRApplication::instance(nullptr));
    EXPECT_EQ(1, log.Count("Только один объект приложения может существовать одновременно", ulmarsh::LOG_ERR));
}

TEST(Application, AFailedBootHoldsNothing)
{
    struct CRow
    {
        const char* what;
        const char* config;
        int expected;
    };
    const CRow rows[] = {
        {"configuration that does not parse", "<WYR_Config", ulmarsh::CWYRApplication::kErrNoFactory},
        {"configuration of another version", "<WYR_Config version=\"1.0\"><object name=\"Factory\"/></WYR_Config>",
         -457},
    };
    CToolSettings settings;
    for (const CRow& row : rows) {
        CLogCapture log;
        ulmarsh::CWYRApplication application("qor", "other");
        EXPECT_EQ(row.expected, application.Init(row.config, szDefaultEnvVars)) << row.what;
        EXPECT_FALSE(application.IsInitialized()) << row.what;
        EXPECT_EQ(nullptr, application.CreateObject("QOR", "loyalty::IKestrin(1.11)")) << row.what;
        EXPECT_FALSE(tessik_test::FrameworkLoaded()) << row.what;
        EXPECT_EQ(1, log.Count("Завершение работы приложения выполнено")) << row.what;
    }
}

}  // namespace
