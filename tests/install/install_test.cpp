// The kit installed into a temporary prefix with cmake --install: the
// library directory holds the kit's libraries and nothing of the tests, the
// object model's headers compile from the include directory alone, and a
// program finds and boots the framework through its run path both in the
// build tree and installed; modules export query_interface and their own
// list alone.
#include "qor_paths.h"
#include "support/ModuleChecks.h"
#include "support/TempDir.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

using test_support::CTempDir;
using test_support::ExportedSymbols;
namespace fs = boost::filesystem;

namespace {

struct CRun {
    int status;
    std::string output;
};

// Runs a shell command line; its exit status and standard output.
CRun RunCommand(const std::string& command)
{
    CRun run = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::set<std::string> SplitList(const std::string& list)
{
    std::set<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        names.insert(name);
    return names;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix = new CTempDir;
        install = RunCommand(Quoted(CMAKE_COMMAND) + " --install " + Quoted(BUILD_DIR) + " --prefix " +
                      Quoted(prefix->Path()) + " 2>&1");
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        prefix = nullptr;
    }
    void SetUp() override { ASSERT_EQ(0, install.status) << install.output; }

    // Runs the boot probe at path under a fresh profile; its output.
    static CRun Boot(const std::string& probe)
    {
        const std::string profile = fs::unique_path("installtest-%%%%-%%%%").string();
        const std::string settings = std::string(QOR_SYSCONFDIR) + "/" + profile;
        fs::create_directories(settings);
        CTempDir profileDir;
        CRun run = RunCommand(Quoted(probe) + " " + profile + " " + Quoted(profileDir.PathWithSlash()));
        boost::system::error_code ignored;
        fs::remove_all(settings, ignored);
        return run;
    }

    static CTempDir* prefix;
    static CRun install;
};

CTempDir* Installed::prefix = nullptr;
CRun Installed::install;

TEST(ModuleExports, OnlyQueryInterfaceAndTheModulesOwnList)
{
    EXPECT_EQ((std::vector<std::string>{"_Z10probe_hooki", "probe_callback", "query_interface"}),
              ExportedSymbols(EXPORT_PROBE));
}

TEST_F(Installed, LibraryDirectoryHoldsTheKitAndNoTestModule)
{
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(prefix->Path() + "/" + INSTALL_LIBDIR))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(SplitList(INSTALLED_LIBRARIES), files);
    EXPECT_TRUE(fs::exists(std::string(BUILD_LIBRARY_DIR) + "/libalpha.so.1")) << "test modules are built";
}

TEST_F(Installed, ObjectModelHeadersCompileFromTheIncludeDirectory)
{
    const std::string include = prefix->Path() + "/" + INSTALL_INCLUDEDIR;
    CTempDir work;
    std::ofstream source(work / "all_headers.cpp");
    int headers = 0;
    for (const auto& entry : fs::directory_iterator(include)) {
        if (entry.path().extension() == ".h") {
            source << "#include \"" << entry.path().filename().string() << "\"\n";
            ++headers;
        }
    }
    source.close();
    EXPECT_GE(headers, 40);
    ASSERT_TRUE(fs::exists(include + "/wrapper.h"));
    ASSERT_TRUE(fs::exists(include + "/user_module.h"));
    const CRun compile = RunCommand(Quoted(CXX_COMPILER) + " -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I " +
                             Quoted(include) + " " + Quoted(work / "all_headers.cpp") + " 2>&1");
    EXPECT_EQ(0, compile.status) << compile.output;
}

TEST_F(Installed, ProgramBootsTheKitOfItsOwnTree)
{
    struct Case {
        const char* where;
        std::string probe;
        std::string libraryDir;
    };
    // The installed copy lies in the prefix's program directory as the
    // diagnostic tool will; its run path must lead to the prefix's library.
    const std::string installedProbe = prefix->Path() + "/" + INSTALL_BINDIR + "/qor_boot_probe";
    fs::create_directories(fs::path(installedProbe).parent_path());
    fs::copy_file(BOOT_PROBE, installedProbe, fs::copy_options::overwrite_existing);
    const Case cases[] = {
        {"build tree", BOOT_PROBE, BUILD_LIBRARY_DIR},
        {"installed", installedProbe, prefix->Path() + "/" + INSTALL_LIBDIR},
    };
    for (const Case& c : cases) {
        const CRun run = Boot(c.probe);
        ASSERT_EQ(0, run.status) << c.where << ": " << run.output;
        std::istringstream lines(run.output);
        std::string loaded, text;
        std::getline(lines, loaded);
        std::getline(lines, text);
        EXPECT_EQ(fs::canonical(c.libraryDir + "/libulmarsh.so.1"), fs::canonical(loaded)) << c.where;
        EXPECT_EQ("created", text) << c.where;
    }
}

} // namespace
