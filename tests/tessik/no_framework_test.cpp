// A program whose run path does not lead to the framework: the boot fails
// with -529 and the embedded kit is made empty, its operations failing -401.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include "create_qor_object.h"
#include "exception.h"
#include "globals.h"
#include "single_run.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ThreadLocale.h"
#include "test_paths.h"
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

// A kit that was not created is said so, with the boot's code and why,
// not as a created one whose every operation fails -401; the loader's reason
// reads as UTF-8 in the tool's own KOI8-R locale and in a host's
// Windows-1251 one.
// Whether text is ASCII and two-byte UTF-8 sequences (Cyrillic) alone.
bool IsTwoByteUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        if (c < 0xc2 || c > 0xdf || i + 1 == text.size()) return false;
        if ((static_cast<unsigned char>(text[++i]) & 0xc0) != 0x80) return false;
    }
    return true;
}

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
    ASSERT_EQ(1u, lines.size());
    const std::string failed = "Creating QOR: FAILED: -529 Ошибка при загрузке: ";
    EXPECT_EQ(0u, lines[0].find(failed)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("libulmarsh.so.1", failed.size())) << lines[0];
    EXPECT_TRUE(IsTwoByteUtf8(lines[0])) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Locales, NoFrameworkLocale,
                         testing::Values(test_support::kToolLocale, test_support::kHostLocale));

// The loader this program was started by: its program header PT_INTERP.
std::string Loader()
{
    std::string loader;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string*>(found) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            return 1;  // the program comes first
        },
        &loader);
    return loader;
}

// Whatever the machine has installed: the probe runs through the loader
// with the loader's cache left out (which names /usr/local/lib, where a
// site installs the kit) and a library path of its own, empty; a kit's
// library on LD_LIBRARY_PATH, as a site might set it, is not found either.
TEST(NoFramework, NoLinqorLibraryIsTheLoadersText)
{
    const test_support::CTempDir scratch;
    const std::string installed = scratch / "installed";
    const std::string empty = scratch / "empty";
    ASSERT_EQ(0, mkdir(installed.c_str(), 0700));
    ASSERT_EQ(0, mkdir(empty.c_str(), 0700));
    ASSERT_EQ(0, symlink(LINQOR_LIBRARY, (installed + "/liblinqor.so.1").c_str()));
    const std::string loader = Loader();
    ASSERT_FALSE(loader.empty());
    const tessik_test::CToolRun run =
        tessik_test::RunTool("env",
                             "LD_LIBRARY_PATH='" + installed + "' '" + loader + "' --inhibit-cache --library-path '" +
                                 empty + "' '" + LINQOR_PROBE + "'",
                             "");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("liblinqor.so.1: cannot open shared object file: No such file or directory\n", run.output);
}

}  // namespace
