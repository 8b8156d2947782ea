// The per-call arena of SOAP structures: what it makes, and that it frees
// everything at once and can be used again (the sanitiser checks the frees).

#include "multy_type_factory.h"
#include "soapH.h"
#include "support/LogCapture.h"
#include "log_levels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

using loyalty::CMultyTypeFactory;

TEST(MultyTypeFactory, MakesStructuresTextsAndNumbersAndFreesThemAtOnce)
{
    test_support::CLogCapture log;
    CMultyTypeFactory arena;
    ns1__ChequeItem* lines = arena.Create<ns1__ChequeItem>(3);
    EXPECT_EQ(lines[2].product, nullptr);  // default-constructed
    EXPECT_EQ(lines[2].position, nullptr);
    EXPECT_NE(arena.Create<ns1__ChequeItem*>(0), nullptr);
    EXPECT_STREQ(arena.CopyString("abc"), "abc");
    const char* empty = arena.CopyString("");
    EXPECT_EQ(empty[0], '\0');
    EXPECT_STREQ(arena.CopyString(nullptr), "");
    *arena.Create<LONG64>(1) = 5;

    arena.Clear();
    EXPECT_EQ(log.Count("CMultyTypeFactory::Clear", ulmarsh::LOG_DBG), 1);
    EXPECT_EQ(log.Count("CMultyTypeFactory::~Clear", ulmarsh::LOG_DBG), 1);
    EXPECT_STREQ(arena.CopyString("again"), "again");
}

TEST(MultyTypeFactory, AnEmptyArenaStillLogsItsClear)
{
    test_support::CLogCapture log;
    {
        CMultyTypeFactory arena;
    }
    EXPECT_EQ(log.Count("CMultyTypeFactory::Clear", ulmarsh::LOG_DBG), 1);
}

// A structure whose construction throws: the half-made container is freed
// and what the arena held before stays until its end.
struct Refusing
{
    Refusing() { throw std::bad_alloc(); }
};

TEST(MultyTypeFactory, AFailedCreationKeepsWhatWasMade)
{
    CMultyTypeFactory arena;
    char* kept = arena.CopyString("kept");
    EXPECT_THROW(arena.Create<Refusing>(2), std::bad_alloc);
    EXPECT_STREQ(kept, "kept");
}

}  // namespace
