// File names on their way into console and log lines: control bytes come out
// as escapes, so that a name cannot break a line or drive a terminal.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/directory_walk.h"
#include "common/printable_name.h"
#include "support/TempDir.h"

namespace {

TEST(PrintableName, ControlBytesComeOutAsEscapes)
{
    struct CRow
    {
        std::string name;
        std::string printed;
    };
    const std::vector<CRow> rows = {
        {"plain.log", "plain.log"},
        {"журнал.log", "журнал.log"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"back\\slash\\x1b", "back\\\\slash\\\\x1b"},
        {"\x1f ~", "\\x1f ~"},
    };
    for (const CRow& row : rows) EXPECT_EQ(row.printed, PrintableName(row.name)) << row.printed;
}

// The kit's walk names a directory it refuses in the text its callers put
// into log lines: a name another user gave holds no control byte there.
TEST(PrintableName, AWalkRefusingANameSaysItEscaped)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
    test_support::CTempDir root;
    const std::string name = "x\x1b[2J\ny";
    const std::string path = root / name;
    ASSERT_EQ(0, mkdir(path.c_str(), 0755));
    ASSERT_EQ(0, chown(path.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)));
    std::string problem;
    EXPECT_EQ(-1, OpenOwnDirectory(path, &problem));
    EXPECT_NE(std::string::npos, problem.find("x\\x1b[2J\\ny принадлежит другому пользователю")) << problem;
    EXPECT_EQ(std::string::npos, problem.find_first_of("\x1b\n")) << problem;
}

}  // namespace
