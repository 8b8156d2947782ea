// A user's program's output relayed to root's terminal: however the pipe
// cuts it into reads, what reaches the terminal is the text as
// PrintableText writes it whole, its Russian unbroken; a command the kit
// printed for root comes through byte for byte.
#include "text_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "common/foreign_entry.h"
#include "common/printable_name.h"
#include "common/repair_command.h"

namespace {

// What relay wrote on the pipe read end fd holds, the write end closed.
std::string Drained(int fd)
{
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(got));
    return text;
}

TEST(TextRelay, GivesTheTextWholeWhereverItIsCut)
{
    const std::string printed =
        "привет, € \xf0\x9f\x98\x80\t\x1b[2J\xc2\x9b"
        "6n\n\xd0 конец\xe2\x82";
    for (size_t cut = 0; cut <= printed.size(); ++cut) {
        int ends[2];
        ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
        qor_repair::TextRelay relay(ends[1]);
        relay.Add(printed.data(), cut);
        relay.Add(printed.data() + cut, printed.size() - cut);
        relay.End();
        close(ends[1]);
        EXPECT_EQ(PrintableText(printed), Drained(ends[0])) << "cut at " << cut;
        close(ends[0]);
    }
}

// The kit's commands for names a user chose, quotes, backslashes and bytes
// that are no UTF-8 among them: whatever the relay escapes, it changes no
// byte of them, so each pastes as the kit wrote it.
TEST(TextRelay, KeepsTheKitsCommandsAsWritten)
{
    const std::string names[] = {"x'$(id>pwned)'y", "back\\slash\\", "\xcc\xe0\xe3", "a\nb", "\x1b[31m", "`id`;\""};
    std::string printed;
    for (const std::string& name : names)
        printed +=
            RepairRun("/var/lib/qor/1/" + name + "/1") + "\n" + "chmod go= " + ShellWord("/etc/qor/" + name) + "\n";
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
    qor_repair::TextRelay relay(ends[1]);
    relay.Add(printed.data(), printed.size());
    relay.End();
    close(ends[1]);
    EXPECT_EQ(printed, Drained(ends[0]));
    close(ends[0]);
}

}  // namespace
