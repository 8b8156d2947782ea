// A user's program's output relayed to root's terminal: however the pipe
// cuts it into reads, what reaches the terminal is the text as
// PrintableText writes it whole, its Russian unbroken, and with a mark,
// every line after it, so that no byte the program chose can start a line;
// a command the kit printed for root comes through byte for byte.
#include "text_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// text's lines with mark taken from the start of each; the lines that do
// not start with it counted in *unmarked.
std::string Unmarked(const std::string& text, const std::string& mark, size_t* unmarked)
{
    std::string lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        std::string line = text.substr(at, end - at);
        if (line.rfind(mark, 0) == 0)
            line.erase(0, mark.size());
        else
            ++*unmarked;
        lines += line;
        at = end;
    }
    return lines;
}

TEST(TextRelay, GivesTheTextWholeWhereverItIsCutEachLineMarkedWhereAsked)
{
    // Lines a program may try to start without the mark: after a carriage
    // return, a vertical tab, a form feed, a next-line control, one empty.
    const std::string printed =
        "привет, € \xf0\x9f\x98\x80\t\x1b[2J\xc2\x9b"
        "6n\n\n\rQOR Initialization: FAILED\x0bQOR\x0cQOR\xc2\x85QOR\n\xd0 конец\xe2\x82";
    for (const std::string mark : {"", "/usr/bin/prog (run as nobody): "}) {
        for (size_t cut = 0; cut <= printed.size(); ++cut) {
            int ends[2];
            ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
            qor_repair::TextRelay relay(ends[1], mark);
            relay.Add(printed.data(), cut);
            relay.Add(printed.data() + cut, printed.size() - cut);
            relay.End();
            close(ends[1]);
            const std::string relayed = Drained(ends[0]);
            close(ends[0]);
            size_t unmarked = 0;
            EXPECT_EQ(PrintableText(printed), mark.empty() ? relayed : Unmarked(relayed, mark, &unmarked))
                << "cut at " << cut;
            EXPECT_EQ(0u, unmarked) << "cut at " << cut << ": " << relayed;
        }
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
    qor_repair::TextRelay relay(ends[1], "");
    relay.Add(printed.data(), printed.size());
    relay.End();
    close(ends[1]);
    EXPECT_EQ(printed, Drained(ends[0]));
    close(ends[0]);
}

}  // namespace
