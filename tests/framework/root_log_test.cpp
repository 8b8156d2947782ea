// The boundary of the framework code outside any object: what it throws is
// logged at ERR on the root logger, and the caller is given that same text.
#include "root_log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(UfoLogged, GivesTheTextItLogged)
{
    struct Case
    {
        const char* what;
        void (*body)();
        std::string text;
    };
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("файл не прочитан"); }, "файл не прочитан"},
        {"another standard exception", [] { throw std::length_error("too long"); }, "too long"},
        {"no standard exception", [] { throw 7; }, "UFO detected !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::CLogCapture log;
        std::string logged = "not told";
        const auto body = [&c] {
            c.body();
            return 0;
        };
        EXPECT_EQ(-1, AtExceptionBoundary<>(body, ulmarsh::UfoLogged(&logged)));
        EXPECT_EQ(c.text, logged);
        EXPECT_EQ(std::vector<std::string>{c.text}, log.TextsAt(ulmarsh::LOG_ERR));
    }
    // Without a place for the text, it is logged all the same.
    test_support::CLogCapture log;
    EXPECT_EQ(-1, AtExceptionBoundary<>([]() -> int { throw 7; }, ulmarsh::UfoLogged()));
    EXPECT_EQ(std::vector<std::string>{"UFO detected !"}, log.TextsAt(ulmarsh::LOG_ERR));
}

}  // namespace
