// Row lock ids: one registry for the process, seen by islocked() from every
// provider.
#include <set>
#include <thread>
#include <vector>

#include "SorbelTest.h"

namespace sorbel_test {
namespace {

// Checks that row locks live in one registry shared by both providers. Ids are made through first
// or second and counted with AddRefLock and ReleaseLock, which return the references left, or -21
// for an id that is not live. IsLocked asks through second, so a lock made by first must be
// visible there. Each test releases the ids it made.
class LockIds : public TwoProviders
{
protected:
    int64_t IsLocked(const std::string& value) const { return QueryInt(second, "SELECT islocked(" + value + ")"); }
};

TEST_F(LockIds, IncreaseAcrossProvidersAndAreNeverZero)
{
    const int a = first->CreateLock();
    const int b = second->CreateLock();
    const int c = first->CreateLock();
    EXPECT_GT(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    for (int id : {a, b, c}) EXPECT_EQ(0, first->ReleaseLock(id));
}

TEST_F(LockIds, IdIsLockedWhileAReferenceLives)
{
    const int id = first->CreateLock();
    const std::string text = std::to_string(id);
    EXPECT_EQ(1, IsLocked(text));
    EXPECT_EQ(2, first->AddRefLock(id));
    EXPECT_EQ(1, first->ReleaseLock(id));
    EXPECT_EQ(1, IsLocked(text));
    EXPECT_EQ(0, second->ReleaseLock(id));
    EXPECT_EQ(0, IsLocked(text));
    // A dead id stays dead.
    EXPECT_EQ(-21, first->AddRefLock(id));
    EXPECT_EQ(-21, first->ReleaseLock(id));
    EXPECT_EQ("блокировка " + text + " не существует", ErrorText(first.Get(), -21));
}

TEST_F(LockIds, NothingElseIsLocked)
{
    const int live = first->CreateLock();
    // 4294967297 is 2^32 + 1: cut to 32 bits it would read as id 1, and 9223372036854775807 as -1.
    for (const char* value : {"0", "NULL", "-1", "'text'", "4294967297", "9223372036854775807"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(0, IsLocked(value));
    }
    EXPECT_EQ(-21, first->AddRefLock(0));
    EXPECT_EQ(-21, first->ReleaseLock(0));
    first->ReleaseLock(live);
}

TEST_F(LockIds, ThreadsGetDistinctIds)
{
    const int perThread = 200;
    std::vector<std::vector<int>> ids(4);
    std::vector<std::thread> threads;
    // provider is chosen before the new thread is added, so sizes 0, 1, 2, 3 give second, first,
    // second, first. ids is not resized meanwhile, so each reference to mine stays valid.
    for (auto& mine : ids)
        threads.emplace_back([&, provider = threads.size() % 2 ? &first : &second] {
            for (int i = 0; i < perThread; ++i) mine.push_back((*provider)->CreateLock());
        });
    for (auto& thread : threads) thread.join();
    std::set<int> all;
    for (const auto& mine : ids) {
        for (size_t i = 1; i < mine.size(); ++i) EXPECT_LT(mine[i - 1], mine[i]);
        all.insert(mine.begin(), mine.end());
    }
    // The set drops duplicates: 4 threads of 200 ids must leave 800.
    EXPECT_EQ(ids.size() * perThread, all.size());
    EXPECT_EQ(0u, all.count(0));
    for (int id : all) first->ReleaseLock(id);
}

}  // namespace
}  // namespace sorbel_test
