// A user's program's output relayed to root's terminal: however the pipe
// cuts it into reads, what reaches the terminal is the text as
// PrintableText writes it whole, its Russian unbroken.
#include "text_relay.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "common/printable_name.h"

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

}  // namespace
