/*
 * Checks how key=value files are parsed and how a profile's data directory is derived from its
 * .conf file. The parser cases each write a file into a temporary directory and compare the whole
 * resulting map. The directory cases put a .conf under the configured settings directory for the
 * length of one test, under a name that carries the process id.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "common/config_file.h"
#include "common/path_utils.h"
#include "qor_paths.h"

namespace {
using test_support::CTempDir;

typedef std::map<std::string, std::string> ConfigSettings;

// One parser case: what labels a failure, content is written byte for byte, and expected is the
// complete map, so an extra key fails too.
struct ConfigRow
{
    const char* what;
    std::string content;
    ConfigSettings expected;
};

class ConfigCases : public testing::TestWithParam<ConfigRow>
{};

TEST_P(ConfigCases, ReadsKeyValueLines)
{
    CTempDir dir;
    const std::string path = dir / "test.conf";
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before it is read.
    std::ofstream(path, std::ios::binary) << GetParam().content;
    // The entry put in beforehand must be gone afterwards: the reader replaces the map and does
    // not add to it.
    ConfigSettings settings = {{"stale", "entry"}};
    ReadConfigFile(settings, path.c_str());
    EXPECT_EQ(GetParam().expected, settings) << GetParam().what;
}

// Trimming covers the whole line, before '#' is cut and not around '='. So "  KEY=val # note  "
// becomes "KEY=val # note", then "KEY=val ", and the value keeps its last blank. In the long case
// "A=" and 1021 x's fill exactly 1023 bytes, so "B=2" is read as a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Common, ConfigCases,
    testing::Values(ConfigRow{"first key wins, comments and lines without '=' go",
                              "# settings\nVAR=/opt/data\nVAR=/other\nno equals here\n",
                              {{"VAR", "/opt/data"}}},
                    ConfigRow{"trimmed before the comment is cut", "  KEY=val # note  \n", {{"KEY", "val "}}},
                    ConfigRow{"blanks around '=' stay", "VAR = /opt\r\n", {{"VAR ", " /opt"}}},
                    ConfigRow{"value keeps further '='", "A=b=c\n\tB=\n", {{"A", "b=c"}, {"B", ""}}},
                    ConfigRow{"last line without line end", "X=1", {{"X", "1"}}},
                    ConfigRow{"a comment hides an '='", "#X=1\nY#=2\n", {}},
                    ConfigRow{"long line arrives in pieces of 1023 bytes",
                              "A=" + std::string(1021, 'x') + "B=2\n",
                              {{"A", std::string(1021, 'x')}, {"B", "2"}}},
                    ConfigRow{"empty file", "", {}}));

TEST(ReadConfigFile, MissingFileGivesEmptyMap)
{
    CTempDir dir;
    ConfigSettings settings = {{"stale", "entry"}};
    ReadConfigFile(settings, (dir / "absent.conf").c_str());
    EXPECT_TRUE(settings.empty());
}

// Writes the profile's .conf file under the test build's settings directory
// and removes it again.
class CProfileConf
{
public:
    CProfileConf(const std::string& name, const std::string& content) : m_dir(std::string(QOR_SYSCONFDIR) + "/" + name)
    {
        MakeDirectories(m_dir);
        std::ofstream(m_dir + "/" + name + ".conf") << content;
    }
    // Removes the whole profile directory, so the name must belong to this test alone. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~CProfileConf()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::string m_dir;
};

// The process id keeps test processes running at the same time out of each other's profile
// directories.
std::string ProfileName(const char* base)
{
    return std::string(base) + "_" + std::to_string(getpid());
}

TEST(GetVarLibDirectory, DefaultsToLocalStateDirectory)
{
    const std::string name = ProfileName("qor_noconf");
    std::string out = "old";
    EXPECT_EQ(0, GetVarLibDirectory(name.c_str(), out));
    EXPECT_EQ(std::string(QOR_LOCALSTATEDIR) + "/lib/" + name + "/", out);
}

// VAR replaces only the leading directory; "/lib/", the profile name and the closing slash are
// still added.
TEST(GetVarLibDirectory, TakesVarFromProfileConf)
{
    const std::string name = ProfileName("qor_conf");
    CProfileConf conf(name, "# data\nVAR=/opt/data\n");
    std::string out;
    EXPECT_EQ(0, GetVarLibDirectory(name.c_str(), out));
    EXPECT_EQ("/opt/data/lib/" + name + "/", out);
}

TEST(GetVarLibDirectory, ConfWithoutVarGivesDefault)
{
    const std::string name = ProfileName("qor_novar");
    // The blank before '=' stays in the key, so the file defines "VAR " and not "VAR", and the
    // default applies.
    CProfileConf conf(name, "VAR =/opt/data\n");
    std::string out;
    EXPECT_EQ(0, GetVarLibDirectory(name.c_str(), out));
    EXPECT_EQ(std::string(QOR_LOCALSTATEDIR) + "/lib/" + name + "/", out);
}
}  // namespace
