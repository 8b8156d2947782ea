// A program whose run path does not lead to the framework: the boot fails
// with -529 and the embedded kit is made empty, its operations failing -401.
#include <gtest/gtest.h>

#include "create_qor_object.h"
#include "exception.h"
#include "globals.h"
#include "single_run.h"
#include "support/LogCapture.h"
#include "support/ThreadLocale.h"
#include "ToolRun.h"

namespace {

TEST(NoFramework, BootFailsAndKitOperationsThrow401)
{
    tessik_test::CToolSettings settings;
    test_support::CLogCapture log;
    EXPECT_EQ(-529, app.Init(szDefaultAppConfig, szDefaultEnvVars));
    EXPECT_EQ(1, log.Count("Ошибка при загрузке: ", ulmarsh::LOG_ERR)) << log.All();
    EXPECT_EQ(nullptr, app.CreateObject("QOR", "loyalty::IKestrin(1.11)"));

    std::shared_ptr<IQorObject> qor = CreateQorObject(IQorObject::Embedded);
    try {
        qor->GetVersion();
        ADD_FAILURE() << "no exception";
    } catch (const ulmarsh::CException& error) {
        EXPECT_EQ(ulmarsh::kErrNullInterface, error.GetCode());
    }
    EXPECT_THROW(qor->Init(), ulmarsh::CException);
}

// The console is UTF-8 in the tool's own KOI8-R locale and in a host's
// Windows-1251 one: the -401 message reads as the Russian it is.
class NoFrameworkLocale : public testing::TestWithParam<const char*>
{};

TEST_P(NoFrameworkLocale, SingleRunPrintsTheFailureAndEnds)
{
    tessik_test::CToolSettings settings;
    const test_support::CThreadLocale locale(GetParam());
    ASSERT_TRUE(locale.Made()) << GetParam();
    testing::internal::CaptureStdout();
    SingleRun(IQorObject::Embedded);
    const auto lines = tessik_test::Lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("Creating QOR: OK", lines[0]);
    EXPECT_EQ(0u, lines[1].find(test_support::kNullInterfaceRussian)) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(Locales, NoFrameworkLocale,
                         testing::Values(test_support::kToolLocale, test_support::kHostLocale));

TEST(NoFramework, NoLinqorLibraryIsTheLoadersText)
{
    EXPECT_THROW(CreateQorObject(IQorObject::Linqor), std::runtime_error);
}

}  // namespace
