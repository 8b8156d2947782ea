// The tool's application object: reference counting around one boot, the
// single instance, and the host errors of a failed boot.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "globals.h"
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
