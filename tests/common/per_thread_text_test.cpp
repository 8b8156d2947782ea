#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/linux/PerThreadText.h"

namespace {

// Threads keep texts through one holder at once: each reads back, through
// the pointer it was given, exactly what it kept, however the others' calls
// interleave (and ThreadSanitizer sees no race).
TEST(PerThreadText, EachThreadReadsItsOwnTextWhileOthersKeepTheirs)
{
    CPerThreadText holder;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&holder, &mismatches, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string text = "thread " + std::to_string(t) + " text " + std::to_string(i);
                const char* kept = holder.Keep(text);
                std::this_thread::yield();
                mismatches[t] += text != kept;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::vector<int>(4, 0), mismatches);
}

TEST(PerThreadText, ThePointerStaysValidUntilTheSameThreadKeepsAgain)
{
    CPerThreadText holder;
    const char* mine = holder.Keep("mine");
    std::thread([&holder] { holder.Keep(std::string(100, 'x')); }).join();
    EXPECT_STREQ("mine", mine);
    EXPECT_STREQ("next", holder.Keep("next"));
}

}  // namespace
