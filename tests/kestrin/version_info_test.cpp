// The module version report over real libraries copied into a temp directory
// under the kit's file names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content_index_memo.h"
#include "test_paths.h"
#include "version_info.h"
#include "log_levels.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The paths come from macros that the build must define as string literals. The first two
// libraries differ in minor version and build number, so an expected 11.2230 or 17.2231 also shows
// which of them, and so which way of asking, gave the answer.
const char* const kInfoLib = VERSION_INFO_LIB;          // IModuleInfo 1.11.2230
const char* const kExportedLib = VERSION_EXPORTED_LIB;  // variables 1.17.2231
const char* const kNoneLib = VERSION_NONE_LIB;          // neither

// Gives a test a temporary directory that plays the installation directory, and helpers that fill
// it either with loadable libraries under the kit's names or with plain bytes of chosen sizes. The
// tests then point a CVersionTool at that directory and compare its answers, error texts and log
// lines with what was installed. For the content index the fixture works out the expected value
// itself with zlib, so the tool is not checked against its own arithmetic.
class VersionReport : public ::testing::Test
{
protected:
    // Without copy options copy_file throws if the target exists, so a test that replaces a module
    // has to remove the old file first.
    void Install(const char* name, const char* source) { fs::copy_file(source, dir / name); }
    // Every client file: the core and three more answer IModuleInfo, three
    // export their variables.
    void InstallKit()
    {
        const std::map<std::string, const char*> kit = {
            {"libulmarsh.so.1", kInfoLib}, {"libfennow.so.1", kExportedLib}, {"libmorvane.so.1", kInfoLib},
            {"libkestrin.so.1", kInfoLib}, {"libsorbel.so.1", kExportedLib}, {"liblinqor.so.1", kExportedLib},
            {"libplinth.so.1", kInfoLib}};
        for (const auto& file : kit) Install(file.first.c_str(), file.second);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    // Bytes that differ from block to block, from seed.
    void WriteBytes(const char* name, size_t size, unsigned seed, std::ios::openmode mode = std::ios::trunc)
    {
        // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. Bits 16 to
        // 23 are taken because the low eight bits repeat every 256 steps, which would make all
        // 4096-byte blocks alike; the chosen bits repeat only after 2^24 bytes, far beyond the
        // largest file written here.
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<char>(seed >> 16);
        }
        // The default mode empties or creates the file. With std::ios::in instead, the file must
        // exist and is overwritten from its start without being cut, so it keeps its inode and, if
        // size is its old size, its length.
        std::fstream out(Path(name), std::ios::out | std::ios::binary | mode);
        out << bytes;
    }
    // Every client file, of a size read in one part, across reads or not at all.
    void InstallSizedFiles()
    {
        // The sizes sit around the block and read boundaries. The first, 790533 bytes, is three
        // full reads, one more block and 5 bytes left over, so 193 blocks count; 0 and 4095 give
        // no block, 4096 and 4097 give one, and the last gives 65 with 3 bytes left over.
        const size_t read = 256 * 1024;
        const size_t sizes[] = {3 * read + 4096 + 5, 0, 4095, 4096, 4097, read, read + 4096 + 3};
        for (size_t i = 0; i < std::size(sizes); ++i) WriteBytes(szFiles[i], sizes[i], static_cast<unsigned>(i));
    }
    // The running CRC the list's files should give, from zlib's standard CRC-32
    // of every file's whole 4096-byte blocks in list order (its complement).
    uint32_t WholeBlockIndex() const
    {
        // zlib carries the CRC from call to call, so the result equals that of all the blocks
        // joined together, and the order of the files matters.
        uLong crc = crc32(0L, Z_NULL, 0);
        for (const char* const* name = szFiles; *name; ++name) {
            std::ifstream in(Path(*name), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Integer division drops the unfinished block: 4097 bytes become 4096, and 4095 become
            // 0. An empty string still has a non-null data pointer, so crc32 then returns the
            // running value unchanged instead of starting again.
            bytes.resize(bytes.size() / 4096 * 4096);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        }
        // Standard CRC-32 inverts its register at the end; inverting again gives the raw register.
        // With no blocks at all zlib's value is 0 and the result 0xFFFFFFFF, the value the running
        // CRC starts from.
        return ~static_cast<uint32_t>(crc);
    }
    // Whether the process remembers the file, as it is now, at the list's start.
    bool RememberedFirst(const char* name) const
    {
        struct stat file;
        uint32_t after = 0;
        // 0xFFFFFFFF is the running CRC before the first file, so this can be true only for a file
        // looked up at the head of the list. If stat fails, the lookup is skipped and the unfilled
        // record is never read.
        return stat(Path(name).c_str(), &file) == 0 && FindContentIndex(file, 0xFFFFFFFFu, &after);
    }
    uint32_t ContentIndex()
    {
        // A new tool for each call, so nothing held by an earlier tool object can supply the
        // answer. What the process remembers about files outlives the tool and may still be used.
        CVersionTool tool(dir.c_str());
        uint32_t crc = 0;
        EXPECT_EQ(0, tool.GetContentIndex(&crc, false)) << tool.GetLastErrorText();
        return crc;
    }

    // Must stay declared before dir, which is initialised from its path; members are initialised
    // in the order of declaration.
    test_support::CTempDir tmp;
    const fs::path dir{tmp.Path()};
};

TEST_F(VersionReport, ReportLinesComeFromModuleInfoOrExportedData)
{
    Install("libulmarsh.so.1", kInfoLib);
    Install("libfennow.so.1", kExportedLib);
    Install("libmorvane.so.1", kNoneLib);
    CVersionTool tool(dir.c_str());
    std::vector<CModuleVersion> report;
    EXPECT_EQ(0, tool.GetVersionReport(report, false));
    ASSERT_EQ(7u, report.size());
    // The rows follow the order of szFiles. The third module is present but has no version, and
    // the last four are not installed; both cases show as zeros, and the report as a whole still
    // succeeds.
    const std::vector<std::vector<int>> expected = {{1, 11, 2230}, {1, 17, 2231}, {0, 0, 0}, {0, 0, 0},
                                                    {0, 0, 0},     {0, 0, 0},     {0, 0, 0}};
    for (size_t i = 0; i < report.size(); ++i) {
        EXPECT_EQ(szFiles[i], report[i].name);
        EXPECT_EQ(expected[i], (std::vector<int>{report[i].major, report[i].minor, report[i].build})) << szFiles[i];
    }
}

struct ModuleCase
{
    const char* name;
    const char* source;  // NULL: not installed
    int result;
    // An empty part is found in any text, so such a case checks the result code alone.
    const char* errorPart;  // a part of the last error text
};

// Found by googletest through argument-dependent lookup; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const ModuleCase& c, std::ostream* out)
{
    std::ostream& os = *out;
    os << c.name << (c.source ? "" : " (missing)");
}


// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from VersionReport.
class ModuleVersionCases : public VersionReport, public ::testing::WithParamInterface<ModuleCase>
{};

TEST_P(ModuleVersionCases, ResultAndLastError)
{
    const ModuleCase& c = GetParam();
    if (c.source) Install(c.name, c.source);
    CVersionTool tool(dir.c_str());
    int major = -9, minor = -9, build = -9;
    EXPECT_EQ(c.result, tool.GetModuleVersion(c.name, &major, &minor, &build));
    EXPECT_NE(std::string::npos, std::string(tool.GetLastErrorText()).find(c.errorPart)) << tool.GetLastErrorText();
}

// The last case installs the same library that succeeds as libkestrin.so.1, so its -1 is due to
// the file name and not to a missing or unusable file.
INSTANTIATE_TEST_SUITE_P(Modules, ModuleVersionCases,
                         ::testing::Values(ModuleCase{"libkestrin.so.1", kInfoLib, 0, ""},
                                           ModuleCase{"libsorbel.so.1", kExportedLib, 0, ""},
                                           // The code of the first way, the text of the last failure.
                                           ModuleCase{"libplinth.so.1", kNoneLib, -2, "VersionMajor"},
                                           ModuleCase{"liblinqor.so.1", nullptr, -1, "liblinqor.so.1"},
                                           ModuleCase{"kestrin.dll", kInfoLib, -1, ""}));

TEST_F(VersionReport, NameWithoutSoFailsAtOnceWithEmptyText)
{
    CVersionTool tool(dir.c_str());
    // An old error is planted first, so the empty text below shows that the call cleared it.
    tool.SetLastError(-5, "old");
    int major, minor, build;
    EXPECT_EQ(-1, tool.GetModuleVersion("readme.txt", &major, &minor, &build));
    EXPECT_STREQ("", tool.GetLastErrorText());
}

TEST_F(VersionReport, MissingModuleTextIsTheLoadersAndIsLogged)
{
    test_support::CLogCapture capture;
    CVersionTool tool(dir.c_str());
    int major, minor, build;
    EXPECT_EQ(-1, tool.GetModuleVersion("liblinqor.so.1", &major, &minor, &build));
    const std::string text = tool.GetLastErrorText();
    // The loader's wording is not fixed here: the test asks only that it names the module, then
    // uses the tool's own text to build the exact log line it looks for.
    EXPECT_NE(std::string::npos, text.find("liblinqor.so.1")) << text;
    bool logged = false;
    for (const auto& line : capture.Lines())
        if (line.logger == "version_tool" && line.level == ulmarsh::LOG_ERR)
            logged = logged || line.text == "SetLastError: retCode = -1 [ " + text + " ] ";
    EXPECT_TRUE(logged);
}

// The core library reports 1.11.2230 and the modules with exported variables 1.17.2231. The
// expected 1.11 with build 2231 therefore takes major and minor from the core but the build from
// the highest of the modules.
TEST_F(VersionReport, KitVersionFromCoreHighestBuildAndContentIndex)
{
    InstallKit();
    CVersionTool tool(dir.c_str());
    int major = 0, minor = 0, build = 0, index = 0;
    ASSERT_EQ(0, tool.GetQorVersion(&major, &minor, &build, &index, false)) << tool.GetLastErrorText();
    EXPECT_EQ(1, major);
    EXPECT_EQ(11, minor);
    EXPECT_EQ(2231, build);

    // The index is the running CRC's last eight decimal digits.
    EXPECT_EQ(static_cast<int>(WholeBlockIndex() % 100000000u), index);

    // Answered from the cache: the files are not opened again.
    fs::remove_all(dir);
    // The directory is now empty. Reading it again would fail with -1 for the missing core, so a
    // success with the same four numbers can come only from what this tool kept.
    fs::create_directory(dir);
    int major2 = 0, minor2 = 0, build2 = 0, index2 = 0;
    EXPECT_EQ(0, tool.GetQorVersion(&major2, &minor2, &build2, &index2, false));
    EXPECT_EQ((std::vector<int>{major, minor, build, index}), (std::vector<int>{major2, minor2, build2, index2}));
}

TEST_F(VersionReport, MissingCoreGivesMinus1AndAnotherMissingFileMinus3)
{
    InstallKit();
    fs::remove(dir / "libkestrin.so.1");
    int major, minor, build, index;
    {
        CVersionTool tool(dir.c_str());
        EXPECT_EQ(-1, tool.GetQorVersion(&major, &minor, &build, &index, false));
    }
    Install("libkestrin.so.1", kInfoLib);
    // The core is back, so its version is found and the call gets as far as reading the files for
    // the content index; that step reports the missing one as -3.
    fs::remove(dir / "libsorbel.so.1");
    CVersionTool tool(dir.c_str());
    EXPECT_EQ(-3, tool.GetQorVersion(&major, &minor, &build, &index, false));
    EXPECT_EQ("can't open file " + Path("libsorbel.so.1"), tool.GetLastErrorText());
    // Nothing was cached: with the file back the version is found.
    Install("libsorbel.so.1", kExportedLib);
    EXPECT_EQ(0, tool.GetQorVersion(&major, &minor, &build, &index, false));
}

TEST_F(VersionReport, ModuleWithoutVersionFailsTheKitBuild)
{
    InstallKit();
    fs::remove(dir / "libplinth.so.1");
    Install("libplinth.so.1", kNoneLib);
    CVersionTool tool(dir.c_str());
    // Starts at 7 so that the 0 below proves the failing call wrote to it.
    int build = 7;
    EXPECT_EQ(-2, tool.GetQorBuild(&build, false));
    EXPECT_EQ(0, build);
}

TEST_F(VersionReport, ServerListHasNoFiles)
{
    Install("libkestrin.so.1", kInfoLib);
    CVersionTool tool(dir.c_str());
    int major = 0, minor = 0, build = -1, index = 0;
    ASSERT_EQ(0, tool.GetQorVersion(&major, &minor, &build, &index, true));
    EXPECT_EQ(1, major);
    EXPECT_EQ(11, minor);
    EXPECT_EQ(0, build);
    // With no files the running CRC stays at 0xFFFFFFFF, which is 4294967295, and its last eight
    // decimal digits are 94967295.
    EXPECT_EQ(94967295, index);
}

TEST_F(VersionReport, KitVersionLogsEachStep)
{
    Install("libkestrin.so.1", kInfoLib);
    // The capture starts before the tool is made, and the inner block destroys the tool before the
    // comparison, so the constructor's and destructor's lines are both among those expected.
    test_support::CLogCapture capture;
    {
        CVersionTool tool(dir.c_str());
        int major = 0, minor = 0, build = 0, index = 0;
        ASSERT_EQ(0, tool.GetQorVersion(&major, &minor, &build, &index, true));
        ASSERT_EQ(0, tool.GetQorVersion(&major, &minor, &build, &index, true));
    }
    // The index is logged in hexadecimal: 0x5a915ff is 94967295, the index of an empty list.
    const std::string done = "GetQorVersion ok Major = 1 Minor = 11 Build = 0 content index = 5a915ff";
    const std::vector<std::string> expected = {
        "CVersionTool::CVersionTool: m_instPath = " + dir.string(), "GetQorVersion bServer = 1",
        "GetModuleVersion:  szName = libkestrin.so.1", "GetModuleInfoVersion:  szName = libkestrin.so.1",
        "GetModulePath: " + Path("libkestrin.so.1"), "GetModuleInfoVersion:  major = 1 minor = 11 build = 2230",
        "GetModuleVersion:  ok", "GetContentIndex bServer = 1", "GetContentIndex ok ", "GetQorBuild bServer = 1",
        "GetQorBuild ok qorBuild = 0", done,
        // The second call is answered from the cache.
        "GetQorVersion bServer = 1", done, "CVersionTool::~CVersionTool: "};
    EXPECT_EQ(expected, capture.TextsOf("version_tool"));
}

TEST_F(VersionReport, ExportedDataWayLogsBothAttempts)
{
    Install("libsorbel.so.1", kExportedLib);
    CVersionTool tool(dir.c_str());
    // Set before the capture begins, so that whatever this call logs is not counted among the
    // seven lines.
    tool.SetLastError(0, "earlier");
    test_support::CLogCapture capture;
    int major = 0, minor = 0, build = 0;
    ASSERT_EQ(0, tool.GetModuleVersion("libsorbel.so.1", &major, &minor, &build));
    const std::vector<std::string> texts = capture.TextsOf("version_tool");
    ASSERT_EQ(7u, texts.size());
    EXPECT_EQ("GetModuleInfoVersion:  szName = libsorbel.so.1", texts[1]);
    EXPECT_EQ("GetExportedDataVersion:  szName = libsorbel.so.1", texts[3]);
    EXPECT_EQ("GetExportedDataVersion:  major = 1 minor = 17 build = 2231", texts[5]);
    EXPECT_EQ("GetModuleVersion:  ok", texts[6]);
    // The first way's failure is neither logged nor kept: success leaves the
    // last error text as it was.
    EXPECT_STREQ("earlier", tool.GetLastErrorText());
}

TEST_F(VersionReport, ReadErrorGivesMinus4)
{
    InstallKit();
    // A directory opens for reading but every read of it fails.
    fs::remove(dir / "libplinth.so.1");
    fs::create_directory(dir / "libplinth.so.1");
    CVersionTool tool(dir.c_str());
    uint32_t crc = 0;
    // This overload takes one file's path. The kit call below finds the core intact, goes on to
    // the files and returns the same code.
    EXPECT_EQ(-4, tool.GetContentIndex(Path("libplinth.so.1").c_str(), &crc));
    EXPECT_EQ("error on reading file " + Path("libplinth.so.1"), tool.GetLastErrorText());
    int major, minor, build, index;
    EXPECT_EQ(-4, tool.GetQorVersion(&major, &minor, &build, &index, false));
}

TEST_F(VersionReport, ContentIndexCountsOnlyWholeBlocks)
{
    InstallKit();
    const uint32_t original = ContentIndex();

    // A changed byte in the first block of any file changes the index.
    {
        // Opened for both reading and writing, because output alone would empty the file. Offset
        // 100 lies in the first 4096-byte block, so the changed byte counts.
        std::fstream f(Path("libplinth.so.1"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x5A');
    }
    const uint32_t changed = ContentIndex();
    EXPECT_NE(original, changed);

    // A file of whole blocks keeps its index when less than a block is appended.
    const std::string last = Path("libplinth.so.1");
    const auto size = fs::file_size(last);
    // Rounds up to a block boundary, adding a full block if the size is already on one: 10000
    // becomes 12288. From there 4095 more bytes leave the index alone, and the single byte after
    // them completes a block.
    fs::resize_file(last, (size / 4096 + 1) * 4096);
    const uint32_t padded = ContentIndex();
    {
        std::ofstream out(last, std::ios::binary | std::ios::app);
        out << std::string(4095, 'z');
    }
    EXPECT_EQ(padded, ContentIndex());
    {
        std::ofstream out(last, std::ios::binary | std::ios::app);
        out << 'z';  // now a whole block more
    }
    EXPECT_NE(padded, ContentIndex());
}

TEST_F(VersionReport, ContentIndexOfFilesOfEverySize)
{
    InstallSizedFiles();
    EXPECT_EQ(WholeBlockIndex(), ContentIndex());
}

TEST_F(VersionReport, FileRewrittenInPlaceGivesItsNewIndex)
{
    InstallSizedFiles();
    const uint32_t original = WholeBlockIndex();
    // The process remembers a file only once its last change has settled.
    while (!RememberedFirst(szFiles[0])) {
        // Computing the index is what gives the process a chance to remember the file, so it is
        // repeated on every pass until the lookup succeeds.
        ASSERT_EQ(original, ContentIndex());
        usleep(20 * 1000);
    }
    EXPECT_EQ(original, ContentIndex());

    // The same size and modification time: only the change time tells.
    struct stat old;
    ASSERT_EQ(0, stat(Path(szFiles[0]).c_str(), &old));
    // Same length, same inode, but seed 99 instead of the 0 used at first, so the contents differ.
    WriteBytes(szFiles[0], static_cast<size_t>(old.st_size), 99, std::ios::in);
    const timespec times[] = {old.st_atim, old.st_mtim};
    // Puts the old modification time back. The change time cannot be set this way: the system
    // moves it forward on this very call, which leaves it as the sign of the rewrite.
    ASSERT_EQ(0, utimensat(AT_FDCWD, Path(szFiles[0]).c_str(), times, 0));
    struct stat now;
    ASSERT_EQ(0, stat(Path(szFiles[0]).c_str(), &now));
    ASSERT_EQ(old.st_size, now.st_size);
    ASSERT_EQ((std::vector<long long>{old.st_mtim.tv_sec, old.st_mtim.tv_nsec}),
              (std::vector<long long>{now.st_mtim.tv_sec, now.st_mtim.tv_nsec}));
    const uint32_t rewritten = WholeBlockIndex();
    // Guards the last check: if both contents had the same index, a stale answer would pass
    // unnoticed.
    ASSERT_NE(original, rewritten);
    EXPECT_EQ(rewritten, ContentIndex());
}

TEST(ContentIndexMemo, AnyChangeOfTheFileOrTheRunningCrcMisses)
{
    struct stat file = {};
    file.st_dev = 77;
    file.st_ino = 4242;
    file.st_size = 8192;
    file.st_mtim = {1000, 5};
    file.st_ctim = {1000, 6};
    const timespec now{2000, 0};
    // The file's times lie about 1000 seconds before now, so it counts as settled and is
    // remembered. The running CRC before it, 1, is part of the key, since the same file after
    // other files gives another result.
    RememberContentIndex(file, now, 1, 0xABCDu);
    uint32_t after = 0;
    ASSERT_TRUE(FindContentIndex(file, 1, &after));
    EXPECT_EQ(0xABCDu, after);
    EXPECT_FALSE(FindContentIndex(file, 2, &after));

    struct Change
    {
        const char* what;
        void (*apply)(struct stat&);
    };
    const Change changes[] = {
        {"device", [](struct stat& s) { ++s.st_dev; }},
        {"inode", [](struct stat& s) { ++s.st_ino; }},
        {"size", [](struct stat& s) { ++s.st_size; }},
        {"modification time", [](struct stat& s) { ++s.st_mtim.tv_nsec; }},
        {"change time", [](struct stat& s) { ++s.st_ctim.tv_nsec; }},
    };
    for (const Change& change : changes) {
        // Each change is applied to a fresh copy, so exactly one field differs from the remembered
        // record and a hit would point to a field that is not compared.
        struct stat changed = file;
        change.apply(changed);
        EXPECT_FALSE(FindContentIndex(changed, 1, &after)) << change.what;
    }

    // A file changed a moment ago is not remembered.
    struct stat recent = file;
    recent.st_ino = 4343;
    // Exactly one second before now, which is still too recent to be remembered; the other inode
    // keeps the entry stored above out of the lookup.
    recent.st_ctim = {now.tv_sec - 1, 0};
    RememberContentIndex(recent, now, 1, 0x1234u);
    EXPECT_FALSE(FindContentIndex(recent, 1, &after));

    // Only the latest files are kept.
    for (uint32_t before = 100; before < 100 + kContentIndexMemoSize; ++before)
        RememberContentIndex(file, now, before, before);
    // The loop stored kContentIndexMemoSize new entries, keyed 100 and up. The older entry for 1
    // has been pushed out, while 100, the oldest of the new ones, is still found, so the memory
    // holds exactly that many.
    EXPECT_FALSE(FindContentIndex(file, 1, &after));
    EXPECT_TRUE(FindContentIndex(file, 100, &after));
}

TEST_F(VersionReport, ModulePathHasExactlyOneSlash)
{
    // The slash may come from the directory, from the name or from neither, and a null name gives
    // the directory with its slash. These are pure text checks, so the directory need not exist.
    CVersionTool withSlash("/opt/qor/");
    EXPECT_EQ("/opt/qor/libkestrin.so.1", withSlash.GetModulePath("libkestrin.so.1"));
    CVersionTool without("/opt/qor");
    EXPECT_EQ("/opt/qor/libkestrin.so.1", without.GetModulePath("/libkestrin.so.1"));
    EXPECT_EQ("/opt/qor/", without.GetModulePath(nullptr));
}

}  // namespace
