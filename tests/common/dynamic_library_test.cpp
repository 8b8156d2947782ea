/*
 * Checks how a module's directory is found and how the loader wrappers report failure, using a
 * probe library and a probe program made for the tests. Expected directories are worked out
 * separately through realpath and then compared with what the lookup returns for a named library,
 * the calling module and a program started by a relative name. The rest covers failed loads and
 * symbol lookups, as null results with an error text and as exceptions.
 */
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/LibraryHandle.h"
#include "common/dynamic_library.h"
#include "common/path_utils.h"
#include "test_paths.h"

namespace {
// Links are resolved first, then the file name is cut off inside the buffer, leaving no closing
// slash. A path that cannot be resolved gives empty text.
std::string RealDirectoryOf(const std::string& file)
{
    char buffer[PATH_MAX];
    if (!realpath(file.c_str(), buffer)) return std::string();
    StripLastPathComponent(buffer);
    return buffer;
}

const std::string kProbeDirectory = RealDirectoryOf(QOR_PROBE_LIBRARY);

TEST(GetModuleDirectory, OfNamedLibrary)
{
    // A missing symbol also gives empty text, so an unresolved probe path could make the
    // comparisons below pass for the wrong reason.
    ASSERT_FALSE(kProbeDirectory.empty());
    EXPECT_EQ(kProbeDirectory, GetModuleDirectory(QOR_PROBE_LIBRARY, "ProbeModuleDirectory"));
    // By its bare name, found through the loader's search path.
    EXPECT_EQ(kProbeDirectory, GetModuleDirectory(QOR_PROBE_NAME, "ProbeModuleDirectory"));
    EXPECT_EQ(kProbeDirectory + "/" + QOR_PROBE_NAME, GetLibraryFullPath(QOR_PROBE_NAME, "ProbeModuleDirectory"));
}

TEST(GetModuleDirectory, OfTheCallingModule)
{
    CLibraryHandle probe(QOR_PROBE_LIBRARY, -1);
    // The pointer leads into the probe library, so the library must stay loaded until own() has
    // returned.
    auto own = reinterpret_cast<const char* (*)()>(probe.GetSymbol("ProbeModuleDirectory"));
    EXPECT_EQ(kProbeDirectory, own());

    const std::string program = RealDirectoryOf("/proc/self/exe");
    EXPECT_EQ(program, GetModuleDirectory(nullptr, nullptr));
    EXPECT_EQ(program + "/", GetLibraryFullPath(nullptr, nullptr));
    // Without a symbol the library name has no effect: the answer is the calling program's
    // directory.
    EXPECT_EQ(program, GetModuleDirectory(QOR_PROBE_NAME, nullptr));
    // A library that does not load falls back to the caller's own directory.
    EXPECT_EQ(program, GetModuleDirectory("libqor_no_such_library.so", "Anything"));
}

// A program started by a relative name still finds its directory after it
// has changed its working directory.
TEST(GetModuleDirectory, OfAProgramStartedByRelativeName)
{
    const std::string directory = RealDirectoryOf(QOR_PROGRAM_PROBE);
    ASSERT_FALSE(directory.empty());
    // The shell changes directory first, so the program sees only "./" and its name as its start
    // path. The quotes keep a directory with blanks in one piece.
    const std::string command = "cd '" + directory + "' && ./" + QOR_PROGRAM_PROBE_NAME;
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, output);
    std::string found;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), output)) found += buffer;
    // pclose waits for the shell and returns its status; because of the &&, 0 means that both the
    // cd and the program succeeded.
    EXPECT_EQ(0, pclose(output));
    EXPECT_EQ(directory, found);
}

// Unlike a library that does not load, one that loads but lacks the symbol gets no fallback to the
// caller's directory.
TEST(GetModuleDirectory, MissingSymbolGivesEmptyText)
{
    EXPECT_EQ("", GetModuleDirectory(QOR_PROBE_LIBRARY, "NoSuchSymbol"));
}

TEST(DynamicLoader, WrappersReportFailures)
{
    // Clears any error text left by earlier calls, so the text read below belongs to the failed
    // open.
    GetDlErrorText();
    EXPECT_EQ(nullptr, OpenLibrary("libqor_no_such_library.so", -1));
    EXPECT_NE(std::string::npos, GetDlErrorText().find("libqor_no_such_library.so"));
    EXPECT_EQ("", GetDlErrorText());  // read once

    void* handle = OpenLibrary(QOR_PROBE_LIBRARY, -1);
    ASSERT_NE(nullptr, handle);
    EXPECT_NE(nullptr, GetLibrarySymbol(handle, "ProbeModuleDirectory"));
    EXPECT_EQ(nullptr, GetLibrarySymbol(handle, "NoSuchSymbol"));
    EXPECT_TRUE(CloseLibrary(handle));
}

TEST(LibraryHandle, ThrowsWithTheLoaderText)
{
    try {
        CLibraryHandle missing("libqor_no_such_library.so", -1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("libqor_no_such_library.so"));
    }

    // The second failure needs a library that did load, so that the exception comes from the
    // symbol lookup and its text names the symbol.
    CLibraryHandle probe(QOR_PROBE_LIBRARY, -1);
    EXPECT_NE(nullptr, probe.GetSymbol("ProbeModuleDirectory"));
    try {
        probe.GetSymbol("NoSuchSymbol");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("NoSuchSymbol"));
    }
}
}  // namespace
