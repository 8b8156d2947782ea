// The interface boundary's catch order: each kind of failure reaches its own
// handler, whose code is the result, and nothing else crosses.
#include "common/exception_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// A boundary's own exception with a code, one derived from it, and one
// unrelated to either (as the store's exception is to the framework's).
struct OwnError : std::runtime_error
{
    OwnError(int code, const char* text) : std::runtime_error(text), code(code) {}
    int code;
};
struct DerivedError : OwnError
{
    using OwnError::OwnError;
};
struct OtherOwnError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Runs body at a boundary whose handlers name what they were given in line.
int RunAtBoundary(const std::function<int()>& body, std::string& line)
{
    const auto handlers = BoundaryHandlers{
        [&](const DerivedError& e) {
            line = std::string("derived: ") + e.what();
            return e.code - 1;
        },
        [&](const OwnError& e) {
            line = std::string("own: ") + e.what();
            return e.code;
        },
        [&](const OtherOwnError& e) {
            line = std::string("other own: ") + e.what();
            return -2;
        },
        [&](const std::exception& e) {
            line = std::string("standard: ") + e.what();
            return -1;
        },
        [&]() {
            line = "unknown";
            return -3;
        },
    };
    return AtExceptionBoundary<DerivedError, OwnError, OtherOwnError>(body, handlers);
}

TEST(ExceptionBoundary, EachKindReachesItsHandler)
{
    struct Row
    {
        const char* kind;
        std::function<int()> body;
        const char* line;  // "" when no handler runs
        int code;
    };
    const Row rows[] = {
        {"no exception", [] { return 7; }, "", 7},
        {"own", []() -> int { throw OwnError(-584, "отказ"); }, "own: отказ", -584},
        {"derived before its base", []() -> int { throw DerivedError(-400, "d"); }, "derived: d", -401},
        {"second own type", []() -> int { throw OtherOwnError("store"); }, "other own: store", -2},
        {"standard", []() -> int { throw std::logic_error("сбой"); }, "standard: сбой", -1},
        {"standard, no text", []() -> int { throw std::bad_alloc(); }, "standard: std::bad_alloc", -1},
        {"not an exception class", []() -> int { throw 42; }, "unknown", -3},
        {"a text", []() -> int { throw "text"; }, "unknown", -3},
    };
    for (const Row& row : rows) {
        std::string line;
        EXPECT_EQ(row.code, RunAtBoundary(row.body, line)) << row.kind;
        EXPECT_EQ(row.line, line) << row.kind;
    }
}

// What a handler throws itself leaves the boundary: it is not handed to the
// next handler, which would answer for a failure that did not happen.
TEST(ExceptionBoundary, HandlersOwnExceptionIsNotCaughtAgain)
{
    int unknownCalls = 0;
    const auto handlers = BoundaryHandlers{
        [](const OwnError&) -> int { throw 5; },
        [&](const std::exception&) { return ++unknownCalls; },
        [&]() { return ++unknownCalls; },
    };
    const auto run = [&] { return AtExceptionBoundary<OwnError>([]() -> int { throw OwnError(-1, "x"); }, handlers); };
    EXPECT_THROW(run(), int);
    EXPECT_EQ(0, unknownCalls);
}

}  // namespace
