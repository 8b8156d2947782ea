// What a reading of a user's file runs with: that user's uid and gid and
// nothing more (no other groups, no capabilities, no new privileges, traced
// by no one), or the ids of no user where others could write what it reads,
// or root's uid without capabilities where root alone wrote it; the
// descriptors handed and no other; and what comes back of
// it: its words whole, a refusal with its text, its end at its processor
// bound, and a reading stopped or ended by a signal from someone else, seen
// as it happens and said so.
#include "as_writer.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "no_user.h"
#include "repair_lines.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"

namespace {

using qor_repair::NoUserId;
using qor_repair::ReadAsWriter;
using qor_repair::Refused;
using qor_repair::RightsOf;
using qor_repair::WordsAsWriter;
using qor_repair::Writer;
using qor_repair::WriterOf;

const int kCpuSeconds = 5;
const int64_t kWallSeconds = 600;

Writer Nobody()
{
    const passwd* entry = getpwnam("nobody");
    return Writer{entry->pw_uid, entry->pw_gid};
}

// The value of a line "Name:\t…" of /proc/self/status, without the blanks
// around it.
std::string StatusOf(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
        const size_t from = line.find_first_not_of(" \t", name.size() + 1);
        return from == std::string::npos ? "" : line.substr(from, line.find_last_not_of(" \t") + 1 - from);
    }
    return "<none>";
}

// A file's stat as lstat gives it: its owner, group and mode.
struct stat FileOf(uid_t owner, gid_t group, mode_t mode)
{
    struct stat st = {};
    st.st_uid = owner;
    st.st_gid = group;
    st.st_mode = S_IFREG | mode;
    return st;
}

// Whether writer holds the ids of no user: of the range they come from, no
// entry in the password or group database, the same number for both.
bool IsNoUser(const Writer& writer)
{
    return writer.noUser && writer.uid == writer.gid && writer.uid >= qor_repair::kNoUserFirst &&
           writer.uid <= qor_repair::kNoUserLast && getpwuid(writer.uid) == nullptr && getgrgid(writer.gid) == nullptr;
}

TEST(AsWriter, ReadsWithTheWritersRightsAlone)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const Writer nobody = Nobody();
    const qor_repair::WriterReading reading = ReadAsWriter(nobody, {}, kCpuSeconds, kWallSeconds, [] {
        return std::to_string(getuid()) + " " + std::to_string(geteuid()) + " " + std::to_string(getgid()) + " " +
               std::to_string(getegid()) + " groups " + std::to_string(getgroups(0, nullptr)) + " no-new-privs " +
               std::to_string(prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0)) + " dumpable " +
               std::to_string(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) + " caps " + StatusOf("CapEff") + " " +
               StatusOf("CapPrm");
    });
    ASSERT_TRUE(reading.ended) << reading.cut;
    const std::string id = std::to_string(nobody.uid);
    const std::string group = std::to_string(nobody.gid);
    EXPECT_EQ(id + " " + id + " " + group + " " + group +
                  " groups 0 no-new-privs 1 dumpable 0 caps 0000000000000000 0000000000000000",
              reading.said);
}

// Whoever a reading runs as (a user, no user, root's uid), /proc shows it
// with those ids alone, no other group, no capability in any set, its
// bounding set empty too, no new privileges, and not dumpable: its /proc
// entries root's, closed to its own uid.
TEST(AsWriter, ReadsWithNoCapabilityWhoeverItRunsAs)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct
    {
        const char* reader;
        Writer writer;
    } cases[] = {
        {"nobody", Nobody()},
        {"root, who alone could write", WriterOf(FileOf(0, 0, 0644))},
        {"no user, as others could write", WriterOf(FileOf(0, 0, 0666))},
    };
    for (const auto& each : cases) {
        const qor_repair::WriterReading reading = ReadAsWriter(each.writer, {}, kCpuSeconds, kWallSeconds, [] {
            std::string said;
            for (const char* name :
                 {"Uid", "Gid", "Groups", "CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb", "NoNewPrivs"})
                said += std::string(name) + " " + StatusOf(name) + "; ";
            struct stat proc;
            const bool rootsProc = stat("/proc/self/status", &proc) == 0 && proc.st_uid == 0 && proc.st_gid == 0;
            return said + "dumpable " + std::to_string(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) +
                   (rootsProc ? " /proc root's" : " /proc its own");
        });
        ASSERT_TRUE(reading.ended) << each.reader << ": " << reading.cut;
        const std::string id = std::to_string(each.writer.uid);
        const std::string group = std::to_string(each.writer.gid);
        const std::string none = "0000000000000000";
        EXPECT_EQ("Uid " + id + "\t" + id + "\t" + id + "\t" + id + "; Gid " + group + "\t" + group + "\t" + group +
                      "\t" + group + "; Groups ; CapInh " + none + "; CapPrm " + none + "; CapEff " + none +
                      "; CapBnd " + none + "; CapAmb " + none + "; NoNewPrivs 1; dumpable 0 /proc root's",
                  reading.said)
            << each.reader;
    }
}

// The ids of no user are picked as no process runs with them: one running
// with them as its user or its group keeps them from the next pick.
TEST(AsWriter, PicksIdsOfNoUserThatNoProcessRunsWith)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root";
    for (const bool asGroup : {false, true}) {
        const uid_t picked = NoUserId();
        EXPECT_TRUE(IsNoUser(Writer{picked, picked, true})) << picked;
        int ends[2];
        ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int changed = asGroup ? setresgid(picked, picked, picked) : setresuid(picked, picked, picked);
            if (changed != 0 || write(ends[1], "", 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ends[1]);
        char ready;
        const bool started = read(ends[0], &ready, 1) == 1;
        close(ends[0]);
        const uid_t next = started ? NoUserId() : picked;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        ASSERT_TRUE(started) << "no process ran with " << picked;
        EXPECT_NE(picked, next) << (asGroup ? "as its group" : "as its user");
        EXPECT_TRUE(IsNoUser(Writer{next, next, true})) << next;
    }
}

// Not in root's session: root's terminal is no terminal of the reading's,
// which can push nothing into it.
TEST(AsWriter, ReadsInASessionOfItsOwn)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const qor_repair::WriterReading reading = ReadAsWriter(Nobody(), {}, kCpuSeconds, kWallSeconds, [] {
        const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
        return std::string(getsid(0) == getpid() ? "own session" : "another's session") + " " +
               (terminal < 0 ? "no terminal" : "a terminal");
    });
    ASSERT_TRUE(reading.ended) << reading.cut;
    EXPECT_EQ("own session no terminal", reading.said);
}

TEST(AsWriter, HoldsOnlyTheDescriptorsHanded)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    test_support::CTempDir dir;
    const int kept = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int other = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(kept, 0);
    ASSERT_GE(other, 0);
    const qor_repair::WriterReading reading = ReadAsWriter(Nobody(), {kept}, kCpuSeconds, kWallSeconds, [&] {
        return std::string(fcntl(kept, F_GETFD) >= 0 ? "kept" : "lost") + " " +
               (fcntl(other, F_GETFD) >= 0 ? "held" : "closed") + " " + (fcntl(0, F_GETFD) >= 0 ? "stdin" : "-");
    });
    close(other);
    close(kept);
    ASSERT_TRUE(reading.ended) << reading.cut;
    EXPECT_EQ("kept closed -", reading.said);
}

TEST(AsWriter, SaysItsWordsWholeOrItsRefusal)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::vector<std::string> words{"", "12\nsay", std::string("a\0b", 3), std::string(70000, 'x')};
    EXPECT_EQ(words, WordsAsWriter(Nobody(), [&] { return words; }));
    try {
        WordsAsWriter(Nobody(), []() -> std::vector<std::string> { throw Refused("does not parse (line 3)"); });
        ADD_FAILURE() << "not refused";
    } catch (const Refused& refusal) {
        EXPECT_STREQ("does not parse (line 3)", refusal.what());
    }
}

// A file's writer is its owner with that owner's own group, whatever group
// the file has: a tree handed over by its owner alone (chown -R daemon)
// keeps root's group, and a reading of it never runs with it. A user with
// no entry has the group that stands for none. Files group or others could
// write, or of more than one owner, have no one writer: they are read with
// the ids of no user, root's files too.
TEST(AsWriter, ReadsAFileWithItsOwnersOwnGroup)
{
    const passwd* daemon = getpwnam("daemon");
    if (daemon == nullptr) GTEST_SKIP() << "needs the user daemon";
    const gid_t daemonGroup = daemon->pw_gid;
    uid_t noEntry = 54321;
    while (getpwuid(noEntry) != nullptr) ++noEntry;
    gid_t overflow = 65534;
    std::ifstream("/proc/sys/kernel/overflowgid") >> overflow;
    const struct
    {
        uid_t owner;
        gid_t group;
        Writer writer;
    } cases[] = {
        {daemon->pw_uid, 0, {daemon->pw_uid, daemonGroup}},
        {daemon->pw_uid, 4321, {daemon->pw_uid, daemonGroup}},
        {noEntry, 0, {noEntry, overflow}},
        {0, 4321, {0, 0}},
    };
    for (const auto& each : cases) {
        for (const mode_t mode : {0600, 0644, 0755}) {
            const Writer writer = WriterOf(FileOf(each.owner, each.group, mode));
            EXPECT_EQ(each.writer.uid, writer.uid) << each.owner << ":" << each.group << " " << mode;
            EXPECT_EQ(each.writer.gid, writer.gid) << each.owner << ":" << each.group << " " << mode;
            EXPECT_FALSE(writer.noUser) << each.owner << ":" << each.group << " " << mode;
        }
        for (const mode_t mode : {0666, 0620, 0602, 0660, 0777}) {
            const Writer writer = WriterOf(FileOf(each.owner, each.group, mode));
            EXPECT_TRUE(IsNoUser(writer)) << each.owner << ":" << each.group << " " << mode << ": " << writer.uid;
        }
    }
    const uid_t owner = daemon->pw_uid;
    const std::vector<struct stat> oneWriter{FileOf(owner, 0, 0600), FileOf(owner, 4321, 0644)};
    EXPECT_EQ(owner, WriterOf(oneWriter).uid);
    EXPECT_EQ(daemonGroup, WriterOf(oneWriter).gid);
    const std::vector<std::vector<struct stat>> noWriter{
        {FileOf(owner, 0, 0600), FileOf(0, 0, 0600)},
        {FileOf(0, 0, 0644), FileOf(0, 0, 0646)},
        {},
    };
    for (const std::vector<struct stat>& files : noWriter)
        EXPECT_TRUE(IsNoUser(WriterOf(files))) << files.size() << " files";
}

// What a line says of a reading's rights.
TEST(AsWriter, SaysWhoseRightsAReadingRunsWith)
{
    const passwd* daemon = getpwnam("daemon");
    if (daemon == nullptr) GTEST_SKIP() << "needs the user daemon";
    EXPECT_EQ("daemon's rights", RightsOf(Writer{daemon->pw_uid, daemon->pw_gid}));
    EXPECT_EQ("root's uid without capabilities", RightsOf(Writer{0, 0}));
    EXPECT_EQ("no user's rights", RightsOf(Writer{65519, 65519, true}));
}

// The processor time of this process's children reaped so far, in seconds.
double ChildrensSeconds()
{
    rusage usage;
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A reading of a bound of one second that computes for ever, ended by the
// repair's watch: before the kernel's backstop (three seconds) could end
// it, by the processor time it used.
qor_repair::WriterReading SpinForEver()
{
    const double before = ChildrensSeconds();
    qor_repair::WriterReading reading = ReadAsWriter(Nobody(), {}, 1, kWallSeconds, [] {
        for (volatile unsigned spin = 0;; spin = spin + 1) {
        }
        return std::string();
    });
    const double used = ChildrensSeconds() - before;
    EXPECT_GE(used, 1.0) << "the reading was ended before its bound";
    EXPECT_LT(used, 3.0) << "the kernel's backstop ended the reading, not the watch";
    return reading;
}

// A reading that never ends (a document another user wrote to cost hours)
// is ended at its processor bound and said so.
TEST(AsWriter, EndsAReadingAtItsProcessorBound)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const qor_repair::WriterReading reading = SpinForEver();
    EXPECT_TRUE(reading.overran);
    EXPECT_FALSE(reading.ended);
    EXPECT_EQ("ran past its 1 seconds of processor time", reading.cut);
}

// Processes that compute for ever beside this one, pinned with it to the
// processor it runs on, as a loaded register's other work: ended, and the
// pin undone, with it.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        CPU_ZERO(&m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        const int cpu = sched_getcpu();
        CPU_SET(cpu < 0 ? 0 : cpu, &one);
        m_pinned = sched_getaffinity(0, sizeof m_before, &m_before) == 0 && sched_setaffinity(0, sizeof one, &one) == 0;
        for (int i = 0; m_pinned && i < count; ++i) {
            const pid_t parent = getpid();
            const pid_t loop = fork();
            if (loop == 0) {
                // Ended with this process, however it ends.
                if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(1);
                for (volatile unsigned spin = 0;; spin = spin + 1) {
                }
            }
            if (loop > 0) m_loops.push_back(loop);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t loop : m_loops) {
            kill(loop, SIGKILL);
            waitpid(loop, nullptr, 0);
        }
        if (m_pinned) sched_setaffinity(0, sizeof m_before, &m_before);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    bool Running(int count) const { return m_pinned && static_cast<int>(m_loops.size()) == count; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
    std::vector<pid_t> m_loops;
};

// A reading that computes for ever on a processor four other processes keep
// busy, where the kernel's ticks count its time least exactly, is ended at
// its bound all the same, each time: the repair watches its exact processor
// clock, and the kernel's limit stands further out.
TEST(AsWriter, EndsAReadingAtItsProcessorBoundOnABusyProcessor)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const BusyLoops busy(4);
    ASSERT_TRUE(busy.Running(4)) << "the busy loops did not start: " << std::strerror(errno);
    for (int run = 0; run < 3; ++run) {
        const qor_repair::WriterReading reading = SpinForEver();
        EXPECT_TRUE(reading.overran) << "run " << run << ": " << reading.cut;
        EXPECT_EQ("ran past its 1 seconds of processor time", reading.cut) << "run " << run;
    }
}

// What the kernel's limit stands at in a reading: twice its bound and a
// second, the hard limit a second past it.
TEST(AsWriter, SetsTheKernelsLimitAsABackstopPastTheBound)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const qor_repair::WriterReading reading = ReadAsWriter(Nobody(), {}, kCpuSeconds, kWallSeconds, [] {
        rlimit cpu;
        if (getrlimit(RLIMIT_CPU, &cpu) != 0) return std::string("no limit read");
        return std::to_string(cpu.rlim_cur) + " " + std::to_string(cpu.rlim_max);
    });
    ASSERT_TRUE(reading.ended) << reading.cut;
    EXPECT_EQ(std::to_string(2 * kCpuSeconds + 1) + " " + std::to_string(2 * kCpuSeconds + 2), reading.said);
}

// A reading that waits rather than computes (held back by a busy machine or
// a slow disk) is ended as its time on the clock passes: no end at its
// processor bound, which alone says the reading cost too much.
TEST(AsWriter, EndsAReadingHeldBackOnTheClockAsNoOverrun)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const qor_repair::WriterReading reading = ReadAsWriter(Nobody(), {}, kCpuSeconds, 1, [] {
        for (;;) pause();
        return std::string();
    });
    EXPECT_FALSE(reading.overran);
    EXPECT_FALSE(reading.ended);
    EXPECT_EQ(0u, reading.cut.find("did not end within 1 seconds, having used 0.")) << reading.cut;
}

// A reading as nobody that tells its pid to root's process (standing for
// its writer's), which does act to it as soon as it has it; the reading
// itself then waits for ever, or computes for ever where it spins. The wall
// bound is far past what act takes: it ends the test only where a stall was
// waited out.
qor_repair::WriterReading ActedOn(const std::function<bool(pid_t)>& act, bool spins)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t actor = fork();
    if (actor == 0) {
        pid_t reading = 0;
        close(ends[1]);
        const bool told = read(ends[0], &reading, sizeof reading) == sizeof reading;
        _exit(told && act(reading) ? 0 : 1);
    }
    close(ends[0]);
    const int toActor = ends[1];
    const qor_repair::WriterReading reading =
        actor < 0 ? qor_repair::WriterReading{} : ReadAsWriter(Nobody(), {toActor}, kCpuSeconds, 120, [toActor, spins] {
            const pid_t self = getpid();
            if (write(toActor, &self, sizeof self) != sizeof self) return std::string("not told");
            for (volatile unsigned spin = 0; spins; spin = spin + 1) {
            }
            for (;;) pause();
            return std::string();
        });
    close(toActor);
    int status = 0;
    EXPECT_TRUE(actor > 0 && waitpid(actor, &status, 0) == actor && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "nothing was done to the reading";
    return reading;
}

// A reading its writer's process signals.
struct Signalled
{
    int sig;
    bool overran;
    std::string cut;  // how the reading says it was cut short, at its start
};

void PrintTo(const Signalled& signalled, std::ostream* out)
{
    *out << "SIG" << sigabbrev_np(signalled.sig);
}

class AsWriterSignalled : public testing::TestWithParam<Signalled>
{};

TEST_P(AsWriterSignalled, IsSeenAsItHappensAndSaidSo)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const Signalled& signalled = GetParam();
    const qor_repair::WriterReading reading =
        ActedOn([&signalled](pid_t pid) { return kill(pid, signalled.sig) == 0; }, false);
    EXPECT_FALSE(reading.ended);
    EXPECT_EQ(signalled.overran, reading.overran);
    EXPECT_EQ(signalled.cut, reading.cut.substr(0, signalled.cut.size())) << reading.cut;
}

// A stop is seen as it happens, whatever the time left; a SIGKILL or SIGXCPU
// long before the processor bound is no end at the bound.
INSTANTIATE_TEST_SUITE_P(Signals, AsWriterSignalled,
                         testing::Values(Signalled{SIGSTOP, false, "was stopped by SIGSTOP"},
                                         Signalled{SIGKILL, false, "was ended by SIGKILL, having used 0."},
                                         Signalled{SIGHUP, false, "was ended by SIGHUP, having used 0."},
                                         Signalled{SIGXCPU, false, "was ended by SIGXCPU, having used 0."}),
                         [](const testing::TestParamInfo<Signalled>& info) { return sigabbrev_np(info.param.sig); });

// A computing reading whose processor limit a process of its writer's
// lowers to a second (prlimit, which the same ids may do whatever the child
// sets) is ended by the kernel's own SIGXCPU long before its bound: no end
// at it.
TEST(AsWriter, TakesALimitLoweredUnderAReadingAsNoEndAtItsBound)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const qor_repair::WriterReading reading = ActedOn(
        [](pid_t pid) {
            const Writer nobody = Nobody();
            const rlimit lowered{1, kCpuSeconds + 1};
            return setgroups(0, nullptr) == 0 && setresgid(nobody.gid, nobody.gid, nobody.gid) == 0 &&
                   setresuid(nobody.uid, nobody.uid, nobody.uid) == 0 &&
                   prlimit(pid, RLIMIT_CPU, &lowered, nullptr) == 0;
        },
        true);
    EXPECT_FALSE(reading.ended);
    EXPECT_FALSE(reading.overran);
    EXPECT_EQ(0u, reading.cut.find("was ended by SIGXCPU, having used ")) << reading.cut;
}

// What the kernel's end of a reading says of its bound, by its signal and
// the processor time wait4 gave.
struct Ending
{
    int status;  // as wait4 gives it
    int64_t usedMicroseconds;
    int cpuSeconds;
    bool atBound;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.status << " having used " << ending.usedMicroseconds << " us of " << ending.cpuSeconds << " s";
}

class AsWriterEnding : public testing::TestWithParam<Ending>
{};

TEST_P(AsWriterEnding, IsAtItsBoundOnlyByTheKernelsSignalsOnceItUsedIt)
{
    const Ending& ending = GetParam();
    EXPECT_EQ(ending.atBound, qor_repair::EndedAtBound(ending.status, ending.usedMicroseconds, ending.cpuSeconds));
}

// The kernel's backstop ends a reading once it used all its bound by
// wait4's exact count; a limit lowered ends it before, however little
// before (the kernel's ticks, not the bound, decided it); a signal of
// another kind, or an end of its own, is never one at its bound.
INSTANTIATE_TEST_SUITE_P(Endings, AsWriterEnding,
                         testing::Values(Ending{SIGXCPU, 1000000, 1, true}, Ending{SIGXCPU, 76010000, 76, true},
                                         Ending{SIGXCPU, 153000000, 76, true}, Ending{SIGKILL, 77000000, 76, true},
                                         Ending{SIGXCPU, 999999, 1, false}, Ending{SIGXCPU, 75990000, 76, false},
                                         Ending{SIGXCPU, 3520000, 4, false}, Ending{SIGXCPU, 1000000, 76, false},
                                         Ending{SIGKILL, 1000000, 76, false}, Ending{SIGTERM, 80000000, 76, false},
                                         Ending{0, 80000000, 76, false}, Ending{125 << 8, 80000000, 76, false}));

// A settings file's reading stopped is refused at once, saying so.
TEST(AsWriter, RefusesAReadingStopped)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    try {
        WordsAsWriter(Nobody(), [] {
            raise(SIGSTOP);
            return std::vector<std::string>{"read on"};
        });
        ADD_FAILURE() << "not refused";
    } catch (const Refused& refusal) {
        EXPECT_STREQ("its reading, with nobody's rights, was stopped by SIGSTOP", refusal.what());
    }
}

// A reading that says much: it reaches this process in pieces as the child
// writes, never whole before the child ends, and only a child that returns
// true ended its reading.
TEST(AsWriter, StreamsWhatItSaysAsItComes)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string said(1 << 20, 'w');
    size_t pieces = 0;
    std::string heard;
    const auto hear = [&](std::string_view piece) {
        ++pieces;
        heard.append(piece);
    };
    qor_repair::WriterReading reading = qor_repair::StreamAsWriter(
        Nobody(), {}, kCpuSeconds, kWallSeconds,
        [&](int fd) { return write(fd, said.data(), said.size()) == static_cast<ssize_t>(said.size()); }, hear);
    ASSERT_TRUE(reading.ended) << reading.cut;
    EXPECT_TRUE(reading.said.empty());
    EXPECT_EQ(said, heard);
    EXPECT_GT(pieces, 1u);
    reading = qor_repair::StreamAsWriter(
        Nobody(), {}, kCpuSeconds, kWallSeconds, [](int) { return false; }, hear);
    EXPECT_FALSE(reading.ended);
    EXPECT_EQ("ended (exit status 1) before it said all it found", reading.cut);
}

}  // namespace
