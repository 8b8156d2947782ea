// The kit installed into a temporary prefix with cmake --install: the
// library directory holds the kit's libraries, its CMake package and nothing
// of the tests; each installed header compiles alone from the include
// directory or its parent; a program finds and boots the framework through
// its run path both in the build tree and installed; a host program built
// with find_package(qor) creates the core through liblinqor.so.1; modules
// export query_interface and their own list alone.
#include "qor_paths.h"
#include "support/ModuleChecks.h"
#include "support/TempDir.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

using test_support::CTempDir;
using test_support::ExportedSymbols;
namespace fs = boost::filesystem;

namespace {

struct CRun
{
    int status;
    std::string output;
};

// Runs a shell command line; its exit status and standard output.
CRun RunCommand(const std::string& command)
{
    CRun run = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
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
    for (std::string name; std::getline(in, name, ',');) names.insert(name);
    return names;
}

class Installed : public ::testing::Test
{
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
    std::set<std::string> directories;
    for (const auto& entry : fs::directory_iterator(prefix->Path() + "/" + INSTALL_LIBDIR))
        (fs::is_directory(entry.path()) ? directories : files).insert(entry.path().filename().string());
    EXPECT_EQ(SplitList(INSTALLED_LIBRARIES), files);
    EXPECT_EQ(std::set<std::string>{"cmake"}, directories);
    EXPECT_TRUE(fs::exists(std::string(BUILD_LIBRARY_DIR) + "/libalpha.so.1")) << "test modules are built";
}

// The installed headers' names, sorted.
std::vector<std::string> HeadersIn(const std::string& include)
{
    std::vector<std::string> headers;
    for (const auto& entry : fs::directory_iterator(include)) {
        if (entry.path().extension() == ".h") headers.push_back(entry.path().filename().string());
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

std::string SyntaxCheck(const std::string& includePath)
{
    return Quoted(CXX_COMPILER) + " -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I " + Quoted(includePath);
}

// The host's headers are there, implementation headers are not, and all of
// them compile together as #include "name.h" with the include directory
// itself on the path.
TEST_F(Installed, HeadersForHostsAndOnlyThem)
{
    const std::string include = prefix->Path() + "/" + INSTALL_INCLUDEDIR;
    const std::vector<std::string> headers = HeadersIn(include);
    EXPECT_GE(headers.size(), 100u);
    for (const char* name : {"wrapper.h", "user_module.h", "kestrin_interface.h", "morvane_interface.h",
                             "transaction_interface.h", "linqor.h", "kestrin_operations.def", "morvane_operations.def"})
        EXPECT_TRUE(fs::exists(include + "/" + name)) << name;
    for (const char* name : {"lock_holder.h", "oper_lock_interface.h", "application.h"})
        EXPECT_FALSE(fs::exists(include + "/" + name)) << name;

    CTempDir work;
    std::ofstream all(work / "all_headers.cpp");
    for (const std::string& header : headers) all << "#include \"" << header << "\"\n";
    all.close();
    const CRun compile = RunCommand(SyntaxCheck(include) + " " + Quoted(work / "all_headers.cpp") + " 2>&1");
    EXPECT_EQ(0, compile.status) << compile.output;
}

// Each header alone, as a host includes it, both ways: #include <qor/name.h>
// with the include directory's parent on the path, and #include <name.h>
// with the include directory itself. A quarter of the headers a case, so
// that each case has a time limit of its own.
constexpr int kHeaderCases = 4;

class InstalledHeaders : public Installed, public ::testing::WithParamInterface<int>
{};

TEST_P(InstalledHeaders, EachCompilesAloneBothWays)
{
    const std::string include = prefix->Path() + "/" + INSTALL_INCLUDEDIR;
    const std::string dir = fs::path(include).filename().string();
    const std::vector<std::string> headers = HeadersIn(include);
    struct Way
    {
        const char* name;
        std::string spelling;
        std::string includePath;
    };
    const Way ways[] = {
        {"parent", dir + "/", fs::path(include).parent_path().string()},
        {"own", "", include},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CTempDir work;
        for (std::size_t i = GetParam(); i < headers.size(); i += kHeaderCases)
            std::ofstream(work / (headers[i] + ".cpp")) << "#include <" << way.spelling << headers[i] << ">\n";
        // One translation unit a header, two at a time.
        const CRun compile = RunCommand("cd " + Quoted(work.Path()) + " && ls *.cpp | xargs -n 4 -P 2 " +
                                        SyntaxCheck(way.includePath) + " 2>&1");
        EXPECT_EQ(0, compile.status) << compile.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Quarters, InstalledHeaders, ::testing::Range(0, kHeaderCases));

// A host program built by CMake against the prefix alone (find_package(qor))
// creates the core through liblinqor.so.1, asks its version and gives it
// back.
TEST_F(Installed, HostBuiltWithFindPackageCreatesTheCore)
{
    CTempDir work;
    const std::string build = work / "build";
    const CRun configure =
        RunCommand(Quoted(CMAKE_COMMAND) + " -S " + Quoted(HOST_SOURCE_DIR) + " -B " + Quoted(build) + " -G " +
                   Quoted(CMAKE_GENERATOR_NAME) + " -DCMAKE_CXX_COMPILER=" + Quoted(CXX_COMPILER) +
                   " -DCMAKE_PREFIX_PATH=" + Quoted(prefix->Path()) + " -DCMAKE_CXX_FLAGS=" + Quoted(HOST_CXX_FLAGS) +
                   " -DCMAKE_EXE_LINKER_FLAGS=" + Quoted(HOST_LINK_FLAGS) + " 2>&1");
    ASSERT_EQ(0, configure.status) << configure.output;
    const CRun compile = RunCommand(Quoted(CMAKE_COMMAND) + " --build " + Quoted(build) + " 2>&1");
    ASSERT_EQ(0, compile.status) << compile.output;
    const CRun run = RunCommand(Quoted(build + "/qor_install_host") + " 2>&1");
    EXPECT_EQ(0, run.status) << run.output;
    // The version the kit's modules report, not the "0.0.0.0" of a failure.
    EXPECT_TRUE(
        std::regex_search(run.output, std::regex("(^|\\n)QOR version: [1-9][0-9]*\\.[0-9]+\\.[0-9]+\\.[0-9]{8}\\n")))
        << run.output;
}

TEST_F(Installed, ProgramBootsTheKitOfItsOwnTree)
{
    struct Case
    {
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

}  // namespace
