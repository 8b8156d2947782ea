// Removing trees behind the door: the kit user's own, whatever its depth or
// width, with few descriptors and without following a link out of it, only
// when all it holds is the user's own and within its deadline, else put back
// whole; another user's never. What an earlier kit's removal left aside,
// taken over from another user, is swept within its bound while that user
// still feeds it.
#include "common/kit_entry_removal.h"

#include "common/kit_entry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/AsNobody.h"
#include "support/NestedDirectories.h"
#include "support/RemovalBound.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace {

using test_support::CTempDir;
using test_support::Names;
using test_support::NobodyId;

const char kAside[] = ".qor-removed-";

// While it lives, the process may open only a few descriptors more than it
// has open: a walk that held one per level would run out.
class CFewDescriptors
{
public:
    explicit CFewDescriptors(rlim_t more)
    {
        m_saved = getrlimit(RLIMIT_NOFILE, &m_limit) == 0;
        struct rlimit lowered = m_limit;
        lowered.rlim_cur = std::min(m_limit.rlim_cur, HighestOpen() + 1 + more);
        m_saved = m_saved && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~CFewDescriptors()
    {
        if (m_saved) setrlimit(RLIMIT_NOFILE, &m_limit);
    }
    CFewDescriptors(const CFewDescriptors&) = delete;
    CFewDescriptors& operator=(const CFewDescriptors&) = delete;

    bool Lowered() const { return m_saved; }

private:
    static rlim_t HighestOpen()
    {
        rlim_t highest = 0;
        for (const std::string& name : Names("/proc/self/fd"))
            highest = std::max(highest, static_cast<rlim_t>(std::strtoul(name.c_str(), nullptr, 10)));
        return highest;
    }

    struct rlimit m_limit = {};
    bool m_saved = false;
};

// A shared, sticky directory ("shared", 01777) as the programs' log is, and
// beside it a directory of nobody's with a file ("outside/kept") that what
// nobody plants may link to.
class RemoveTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
        ASSERT_EQ(0, chmod(m_dir.Path().c_str(), 0755));
        ASSERT_EQ(0, mkdir(Shared().c_str(), 01777));
        ASSERT_EQ(0, chmod(Shared().c_str(), 01777));
        ASSERT_EQ(0, mkdir(Outside().c_str(), 0755));
        m_dir.Write("outside/kept", "kept\n");
        for (const std::string& path : {Outside(), Outside() + "/kept"})
            ASSERT_EQ(0, chown(path.c_str(), NobodyId(), static_cast<gid_t>(-1)));
        m_parent = open(Shared().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_parent, 0);
    }

    void TearDown() override
    {
        if (m_parent >= 0) close(m_parent);
    }

    std::string Shared() const { return m_dir / "shared"; }
    std::string Outside() const { return m_dir / "outside"; }
    std::string At() const { return Shared() + "/t"; }

    // The door's removal of what stands at t, a backup's name.
    KitRemoval Remove(RemovalDeadline until, std::string* said) const
    {
        std::string aside;
        return RemoveKitEntry(m_parent, "t", EntryName::LogBackup, until, &aside, said);
    }

    // One sweep of what removals left aside.
    bool Sweep(RemovalDeadline until, std::string* left) const { return RemoveSetAside(m_parent, until, left); }

    // Sweeps until nothing set aside is left, however many turns it takes.
    void SweepAll() const
    {
        const test_support::CWatchdog watchdog("sweeping what was set aside");
        std::string left;
        while (!RemoveSetAside(m_parent, test_support::RemovalBound(), &left)) {
        }
    }

    CTempDir m_dir;
    int m_parent = -1;
};

// --- Whatever its shape -----------------------------------------------------

struct Shape
{
    const char* name;
    // Plants owner's tree at at; outside is nobody's directory beside.
    std::function<bool(const std::string& at, const std::string& outside, uid_t owner)> plant;
    // Whether the door removes it when it is the kit user's own: it holds
    // nothing of another's and is no deeper than a removal walks.
    bool ownGoes;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

// The number of levels below path, each called "d" inside the one before,
// walked by descriptor.
int Depth(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int levels = 0;
    while (fd >= 0) {
        ++levels;
        const int below = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = below;
    }
    return levels;
}

// A wide tree of owner's: 100 directories two deep, and a link out of it to
// outside.
bool PlantWide(const std::string& at, const std::string& outside, uid_t owner)
{
    if (mkdir(at.c_str(), 0755) != 0) return false;
    for (int i = 0; i < 100; ++i)
        if (!test_support::PlantNestedDirectories(at + "/" + std::to_string(i), 2, owner)) return false;
    return symlink(outside.c_str(), (at + "/out").c_str()) == 0 &&
           lchown((at + "/out").c_str(), owner, static_cast<gid_t>(-1)) == 0 &&
           chown(at.c_str(), owner, static_cast<gid_t>(-1)) == 0;
}

const Shape kShapes[] = {
    {"SeventyLevels",
     [](const std::string& at, const std::string&, uid_t owner) {
         return test_support::PlantNestedDirectories(at, 70, owner);
     },
     false},
    {"ThreeHundredLevels",
     [](const std::string& at, const std::string&, uid_t owner) {
         return test_support::PlantNestedDirectories(at, 300, owner);
     },
     false},
    // A link out of the tree, to a directory that stays.
    {"WideWithALinkOut", PlantWide, true},
    // And a hard link to nobody's file, which is nobody's wherever it is.
    {"WideWithALinkOutAndAnothersFile",
     [](const std::string& at, const std::string& outside, uid_t owner) {
         return PlantWide(at, outside, owner) && link((outside + "/kept").c_str(), (at + "/0/held").c_str()) == 0;
     },
     false},
};

class RemoveTreeShapes : public RemoveTree, public ::testing::WithParamInterface<Shape>
{};

// The kit user's own tree goes whole when all it holds is the user's own and
// the walk reaches all of it; otherwise it is put back at its name, its
// levels all there. Either way a few descriptors are held whatever the
// depth, and what its links lead to stays.
TEST_P(RemoveTreeShapes, AnOwnTreeGoesWithFewDescriptorsOrStaysAtItsName)
{
    ASSERT_TRUE(GetParam().plant(At(), Outside(), geteuid()));
    const int depth = Depth(At());
    std::string said;
    KitRemoval removal = KitRemoval::LeftAside;
    {
        const CFewDescriptors few(24);
        ASSERT_TRUE(few.Lowered());
        removal = Remove(RemovalDeadline::max(), &said);
    }
    if (GetParam().ownGoes) {
        EXPECT_EQ(KitRemoval::Removed, removal) << said;
        EXPECT_EQ(std::vector<std::string>{}, Names(Shared()));
    } else {
        EXPECT_EQ(KitRemoval::Stays, removal) << said;
        EXPECT_EQ(std::vector<std::string>{"t"}, Names(Shared()));
        EXPECT_EQ(depth, Depth(At()));
    }
    EXPECT_EQ(std::vector<std::string>{"kept"}, Names(Outside()));
    EXPECT_EQ("kept\n", test_support::ReadFile(Outside() + "/kept"));
}

// Another user's tree is not the kit's to remove, whatever its shape: it
// stays at its name, whole.
TEST_P(RemoveTreeShapes, AnotherUsersTreeStaysWhole)
{
    ASSERT_TRUE(GetParam().plant(At(), Outside(), NobodyId()));
    const int depth = Depth(At());
    const std::vector<std::string> names = Names(At());
    std::string said;
    EXPECT_EQ(KitRemoval::Stays, Remove(RemovalDeadline::max(), &said));
    EXPECT_EQ(std::vector<std::string>{"t"}, Names(Shared()));
    EXPECT_EQ(names, Names(At()));
    EXPECT_EQ(depth, Depth(At()));
}

// Another user's tree that an earlier kit took over and left aside is swept
// whole, holding a few descriptors whatever the depth; what its links led to
// stays. (Given the time it takes: the bound is for below.)
TEST_P(RemoveTreeShapes, WhatAnEarlierKitLeftAsideIsSweptWithFewDescriptors)
{
    ASSERT_TRUE(GetParam().plant(At(), Outside(), NobodyId()));
    ASSERT_TRUE(test_support::LeaveAsideTakenOver(At()));
    std::string left;
    bool swept = false;
    {
        const CFewDescriptors few(24);
        ASSERT_TRUE(few.Lowered());
        swept = Sweep(RemovalDeadline::max(), &left);
    }
    EXPECT_TRUE(swept) << left;
    EXPECT_EQ(std::vector<std::string>{}, Names(Shared()));
    EXPECT_EQ(std::vector<std::string>{"kept"}, Names(Outside()));
    EXPECT_EQ("kept\n", test_support::ReadFile(Outside() + "/kept"));
}

INSTANTIATE_TEST_SUITE_P(Common, RemoveTreeShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// --- Past its bound ---------------------------------------------------------

// The deadline already passed: the user's own tree, which the removal would
// take whole given the time, stays at its name, as it was; given the time,
// it goes.
TEST_F(RemoveTree, PastItsDeadlineAnOwnTreeStaysAtItsName)
{
    ASSERT_TRUE(PlantWide(At(), Outside(), geteuid()));
    const std::vector<std::string> names = Names(At());
    std::string said;
    EXPECT_EQ(KitRemoval::Stays, Remove(std::chrono::steady_clock::now(), &said));
    EXPECT_EQ(std::vector<std::string>{"t"}, Names(Shared()));
    EXPECT_EQ(names, Names(At()));
    EXPECT_EQ(KitRemoval::Removed, Remove(RemovalDeadline::max(), &said)) << said;
    EXPECT_EQ(std::vector<std::string>{}, Names(Shared()));
}

// The bound already passed: what an earlier kit left aside stays aside,
// root's and closed, under a name the kit gives no file, until a sweep
// given the time removes it; that sweep leaves nobody's own entry under
// such a name alone.
TEST_F(RemoveTree, PastItsBoundWhatWasLeftAsideWaitsForTheNextSweep)
{
    ASSERT_TRUE(test_support::PlantNestedDirectories(At(), 70, NobodyId()));
    ASSERT_TRUE(test_support::LeaveAsideTakenOver(At()));
    const std::string theirs = kAside + std::string("theirs");
    ASSERT_EQ(0, test_support::RunAsNobody([&] { return mkdir((Shared() + "/" + theirs).c_str(), 0755); }));
    const std::vector<std::string> names = Names(Shared());
    ASSERT_EQ(2u, names.size());
    const std::string& aside = names[0] == theirs ? names[1] : names[0];

    std::string left;
    EXPECT_FALSE(Sweep(std::chrono::steady_clock::now(), &left));
    EXPECT_EQ(names, Names(Shared()));
    struct stat info;
    ASSERT_EQ(0, lstat((Shared() + "/" + aside).c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(geteuid(), info.st_uid);
    EXPECT_EQ(0700u, info.st_mode & 07777);

    SweepAll();
    EXPECT_EQ(std::vector<std::string>{theirs}, Names(Shared()));
}

// --- While nobody feeds it --------------------------------------------------

// Processes of nobody's, ended and reaped whatever happens.
class CFeeders
{
public:
    CFeeders() = default;
    ~CFeeders() { Stop(); }
    CFeeders(const CFeeders&) = delete;
    CFeeders& operator=(const CFeeders&) = delete;

    void Start(const std::function<int()>& action) { m_pids.push_back(test_support::StartAsNobody(action)); }
    bool AllRunning() const
    {
        int status = 0;
        for (const pid_t pid : m_pids)
            if (pid <= 0 || waitpid(pid, &status, WNOHANG) != 0) return false;
        return true;
    }
    void Stop()
    {
        for (const pid_t pid : m_pids)
            if (pid > 0) kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            if (pid > 0) waitpid(pid, nullptr, 0);
        m_pids.clear();
    }

private:
    std::vector<pid_t> m_pids;
};

// What nobody's feeders and the test share across their processes.
struct FedTree
{
    std::atomic<bool> removing{false};
    // Links the feeders made into the deepest level, which the removal
    // reaches last, while removing was set.
    std::atomic<long> fedDeepest{0};
};

// Nobody holds every level of its tree open, from three processes, each
// linking its file into its share of the levels under ever new names, a
// link a level every millisecond, the deepest first, while an earlier kit's
// removal leaves the tree aside, taken over: fed throughout the sweep, at
// every level it has not reached yet, however fast the machine removes. The
// sweep takes each level over before it reads it, so the feeding stops
// wherever it has been: the sweep ends with the tree removed. Its bound
// tells a sweep the feeding keeps going from a slow one: a busy core, where
// the feeders take their turns beside it, stretches a sweep to seconds.
// Rounds until one was fed at its deepest level while the removal ran:
// mostly the first, but a busy machine may give the feeders no turn during
// one.
TEST_F(RemoveTree, WhileAnotherUserFeedsLinksIntoWhatWasLeftAsideTheSweepEnds)
{
    // More than the levels one walk holds: the deepest are moved aside and
    // walked in a later turn.
    const int kLevels = 20;
    const int kFeeders = 3;
    const std::string at = At();
    const std::string kept = Outside() + "/kept";
    void* shared = mmap(nullptr, sizeof(FedTree), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, shared);
    const std::unique_ptr<void, std::function<void(void*)>> unmap(shared, [](void* p) { munmap(p, sizeof(FedTree)); });
    FedTree& tree = *new (shared) FedTree;

    const test_support::CWatchdog watchdog("removals while links are fed into them");
    for (int round = 1; tree.fedDeepest == 0; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(test_support::PlantNestedDirectories(at, kLevels, NobodyId()));
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        CFeeders feeders;
        for (int feeder = 0; feeder < kFeeders; ++feeder) {
            feeders.Start([&, feeder] {
                // Ends with the test, should it end first.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                close(ready[0]);
                std::vector<int> levels{open(at.c_str(), O_RDONLY | O_DIRECTORY)};
                while (levels.size() < kLevels) levels.push_back(openat(levels.back(), "d", O_RDONLY | O_DIRECTORY));
                if (levels.back() < 0) return 1;
                for (long pass = 0;; ++pass) {
                    for (int level = kLevels - 1 - feeder; level >= 0; level -= kFeeders) {
                        const bool removing = tree.removing;
                        const std::string name = std::to_string(feeder) + "-" + std::to_string(pass);
                        if (linkat(AT_FDCWD, kept.c_str(), levels[level], name.c_str(), 0) != 0) continue;
                        if (level == kLevels - 1 && removing) ++tree.fedDeepest;
                    }
                    if (pass == 0 && write(ready[1], "r", 1) != 1) return 1;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        }
        close(ready[1]);
        char byte = 0;
        for (int feeder = 0; feeder < kFeeders; ++feeder) ASSERT_EQ(1, read(ready[0], &byte, 1));
        close(ready[0]);

        ASSERT_TRUE(test_support::LeaveAsideTakenOver(at));
        std::string left;
        tree.removing = true;
        const bool swept = Sweep(std::chrono::steady_clock::now() + std::chrono::seconds(60), &left);
        tree.removing = false;
        ASSERT_TRUE(swept) << left;
        EXPECT_TRUE(feeders.AllRunning());
        EXPECT_EQ(std::vector<std::string>{}, Names(Shared()));
        feeders.Stop();
        EXPECT_EQ("kept\n", test_support::ReadFile(kept));
    }
}

}  // namespace
