// Another local user against the kit run by root: "nobody" tries to make the
// kit write through a link planted for its log, and to hand it a terminal
// tree of their own with an open database, or to lead the kit's first start
// through a link in a directory of their own. None works: the kit's shared
// directories are sticky, and where an older kit left them open the kit
// refuses what is not its own, touches no victim file and loses nothing.
// Root's own link to the data directory, as a site with a read-only root
// keeps its data on another partition, is followed.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KitWorld.h"
#include "support/SettingsFile.h"
#include "common/logging/walked_log_directory.h"
#include "common/path_utils.h"
#include "common/repair_command.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/RootsAside.h"
#include "support/DateTimeText.h"
#include "support/SqliteCli.h"
#include "test_paths.h"

namespace e2e_test {
namespace {

using test_support::CanBecomeNobody;
using test_support::ReadFile;
using test_support::RunAsNobody;

const char kVictimText[] = "root's own file\n";
const char kPlantedText[] = "planted by nobody";

struct stat StatOf(const std::string& path)
{
    struct stat info
    {};
    lstat(path.c_str(), &info);
    return info;
}

mode_t ModeOf(const std::string& path)
{
    return StatOf(path).st_mode & 07777;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}


// A process of nobody's that opens files read-only, as another user could
// while an earlier kit left them open to all, and reads them through those
// very descriptors whenever asked.
class CHeldFiles
{
public:
    explicit CHeldFiles(const std::vector<std::string>& files) : m_count(files.size())
    {
        int ask[2];
        int answer[2];
        if (pipe(ask) != 0) return;
        if (pipe(answer) != 0) {
            close(ask[0]);
            close(ask[1]);
            return;
        }
        m_pid = test_support::StartAsNobody([&] {
            close(ask[1]);
            close(answer[0]);
            std::vector<int> held;
            for (const std::string& file : files) held.push_back(open(file.c_str(), O_RDONLY | O_CLOEXEC));
            for (int fd : held)
                if (fd < 0) return 1;
            if (write(answer[1], "R", 1) != 1) return 2;
            for (char command = 0; read(ask[0], &command, 1) == 1;)
                for (int fd : held)
                    if (!Send(answer[1], ReadAll(fd))) return 3;
            return 0;
        });
        close(ask[0]);
        close(answer[1]);
        m_ask = ask[1];
        m_answer = answer[0];
        char ready = 0;
        m_holding = m_pid > 0 && read(m_answer, &ready, 1) == 1 && ready == 'R';
    }
    ~CHeldFiles()
    {
        if (m_ask >= 0) close(m_ask);
        if (m_answer >= 0) close(m_answer);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    CHeldFiles(const CHeldFiles&) = delete;
    CHeldFiles& operator=(const CHeldFiles&) = delete;

    bool Holding() const { return m_holding; }

    // What each file's descriptor reads now, in the order given; empty when
    // the process cannot say.
    std::vector<std::string> Read() const
    {
        std::vector<std::string> texts;
        if (!m_holding || write(m_ask, "r", 1) != 1) return texts;
        for (size_t i = 0; i < m_count; ++i) {
            uint64_t length = 0;
            if (!ReadExactly(reinterpret_cast<char*>(&length), sizeof length)) return {};
            std::string text(static_cast<size_t>(length), '\0');
            if (!ReadExactly(&text[0], text.size())) return {};
            texts.push_back(text);
        }
        return texts;
    }

private:
    static std::string ReadAll(int fd)
    {
        std::string text;
        char buffer[65536];
        for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    static bool Send(int fd, const std::string& text)
    {
        const uint64_t length = text.size();
        return write(fd, &length, sizeof length) == static_cast<ssize_t>(sizeof length) && WriteAll(fd, text);
    }
    static bool WriteAll(int fd, const std::string& text)
    {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool ReadExactly(char* buffer, size_t length) const
    {
        for (size_t done = 0; done < length;) {
            const ssize_t n = read(m_answer, buffer + done, length - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    size_t m_count;
    pid_t m_pid = -1;
    int m_ask = -1;
    int m_answer = -1;
    bool m_holding = false;
};

class LocalUser : public KitWorld
{
protected:
    void SetUp() override
    {
        if (!CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
        KitWorld::SetUp();
        // The other user must reach the kit's data directory, as on a real
        // machine: only what the kit makes is tried.
        ASSERT_EQ(0, chmod(var.Path().c_str(), 0755));
    }

    // The application's data directory, where the host makes "log" and the
    // terminal's tree.
    std::string Data() const { return var / ("lib/" + profile); }
};

TEST_F(LocalUser, LinkPlantedForTheHostsLogIsNotFollowed)
{
    // A second file appender that nobody touches, to read what the run says.
    std::ofstream(settings + "/kit_host.logconf") << "log4cplus.rootLogger=INFO, FILE, KEPT\n"
                                                     "log4cplus.appender.FILE=log4cplus::FileAppender\n"
                                                     "log4cplus.appender.FILE.File=${ProfilePath}log/kit_host.log\n"
                                                     "log4cplus.appender.FILE.layout=log4cplus::PatternLayout\n"
                                                     "log4cplus.appender.FILE.layout.ConversionPattern=%-5p %c %m%n\n"
                                                     "log4cplus.appender.KEPT=log4cplus::FileAppender\n"
                                                     "log4cplus.appender.KEPT.File=${ProfilePath}kept.log\n"
                                                     "log4cplus.appender.KEPT.layout=log4cplus::PatternLayout\n"
                                                     "log4cplus.appender.KEPT.layout.ConversionPattern=%-5p %c %m%n\n";
    const HostRun first = Host({"accrue"});
    ASSERT_EQ(0, first.status) << first.output;
    const std::string id = IdOf(first.Line("accrue "));
    ASSERT_FALSE(id.empty()) << first.output;

    const std::string log = Data() + "/log/kit_host.log";
    const std::string victim = scratch.Write("victim", kVictimText);
    const auto plantLink = [&] {
        return RunAsNobody([&] {
            if (unlink(log.c_str()) != 0) return 1;
            return symlink(victim.c_str(), log.c_str()) == 0 ? 0 : 2;
        });
    };
    // The log directory is root's alone: root's log can be neither removed
    // nor replaced by another user.
    EXPECT_EQ(0755u, ModeOf(Data() + "/log"));
    EXPECT_EQ(1, plantLink());

    // Open to all, as an older kit left it, the link can be planted; the kit
    // then opens no file in such a directory at all, and its appender there
    // falls back to standard error, with the line that gives the move.
    ASSERT_EQ(0, chmod((Data() + "/log").c_str(), 0777));
    ASSERT_EQ(0, plantLink());
    const HostRun second = Host({"rows"});
    ASSERT_EQ(0, second.status) << second.output;
    EXPECT_EQ("init: result 0", second.Line("init:"));
    EXPECT_FALSE(second.Line("row " + id + ":").empty()) << second.output;
    EXPECT_EQ(kVictimText, ReadFile(victim));
    EXPECT_TRUE(S_ISLNK(StatOf(log).st_mode));
    const std::string kept = ReadFile(Data() + "/kept.log");
    EXPECT_NE(std::string::npos, kept.find("Файл журнала " + log + " не используется: директория " + Data() +
                                           "/log открыта для записи другим пользователям (владелец root, права 0777)"))
        << kept;
    EXPECT_NE(
        std::string::npos,
        kept.find("укажите в настройках журнала ${UserLogPath}; строки пишутся в стандартный поток ошибок; " +
                  std::string(kOlderKitLayout) + "; чтобы исправить директорию журналов пользователя, выполните: " +
                  RepairRunForUserLog(Data() + "/log/root") + "\n"))
        << kept;
}

TEST_F(LocalUser, TerminalTreePlantedByAnotherUserIsRefused)
{
    const HostRun first = Host({"accrue"});
    ASSERT_EQ(0, first.status) << first.output;
    const std::string id = IdOf(first.Line("accrue "));
    ASSERT_FALSE(id.empty()) << first.output;

    const std::string partner = Data() + "/1";
    const std::string aside = Data() + "/aside";
    const std::string terminal = partner + "/shop1/7/";
    const auto moveAndPlant = [&] {
        return RunAsNobody([&] {
            if (rename(partner.c_str(), aside.c_str()) != 0) return 1;
            std::error_code error;
            std::filesystem::create_directories(terminal + "base", error);
            const int fd = open((terminal + "base/qor.db3").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (error || fd < 0) return 2;
            const bool written = fchmod(fd, 0666) == 0 && write(fd, kPlantedText, sizeof kPlantedText - 1) > 0;
            close(fd);
            return written ? 0 : 3;
        });
    };
    // The application's directory is root's alone: root's terminal tree
    // cannot be moved aside by another user.
    EXPECT_EQ(0755u, ModeOf(Data()));
    EXPECT_EQ(1, moveAndPlant());

    // As an older kit left it, it can. Made sticky after, it lets no one
    // rename what stands in it, and the kit walks on: it refuses the tree.
    ASSERT_EQ(0, chmod(Data().c_str(), 0777));
    ASSERT_EQ(0, moveAndPlant());
    ASSERT_EQ(0, chmod(Data().c_str(), 01777));
    const HostRun refused = Host({"rows"});
    EXPECT_EQ("init: result -593", refused.Line("init:")) << refused.output;
    for (const char* name : {"key.pem", "ca.pem", "this_profile_locked", "base/qor.db3-wal", "base/qor.db3-shm"})
        EXPECT_FALSE(Exists(terminal + name)) << name;
    const struct stat planted = StatOf(terminal + "base/qor.db3");
    EXPECT_EQ(0666u, planted.st_mode & 07777);
    EXPECT_EQ(getpwnam("nobody")->pw_uid, planted.st_uid);
    EXPECT_EQ(kPlantedText, ReadFile(terminal + "base/qor.db3"));
    const std::string log = ReadFile(Data() + "/log/kit_host.log");
    EXPECT_NE(std::string::npos,
              log.find("Директория профиля " + partner + " принадлежит другому пользователю (владелец nobody"))
        << log;

    // Nothing stored was lost: with its own tree back, the kit finds the row.
    ASSERT_EQ(0, rename(partner.c_str(), (Data() + "/planted").c_str()));
    ASSERT_EQ(0, rename(aside.c_str(), partner.c_str()));
    const HostRun back = Host({"rows"});
    ASSERT_EQ(0, back.status) << back.output;
    EXPECT_EQ("init: result 0", back.Line("init:"));
    EXPECT_FALSE(back.Line("row " + id + ":").empty()) << back.output;
}

// Before the terminal's first start, another user makes its partner's
// directory and in it a link where the location's directory goes: the kit's
// first start must neither make the terminal's directories nor its log file
// through it.
TEST_F(LocalUser, LinkInAnotherUsersDirectoryOnTheTerminalsPathIsNotFollowed)
{
    std::ofstream(settings + "/kit_host.logconf")
        << "log4cplus.rootLogger=INFO, FILE, KEPT\n"
           "log4cplus.appender.FILE=log4cplus::FileAppender\n"
           "log4cplus.appender.FILE.File=${ProfilePath}1/shop1/7/log/host.log\n"
           "log4cplus.appender.FILE.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.KEPT=log4cplus::FileAppender\n"
           "log4cplus.appender.KEPT.File=${ProfilePath}log/kept.log\n"
           "log4cplus.appender.KEPT.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.KEPT.layout.ConversionPattern=%-5p %c %m%n\n";
    // Open to all, as an older kit made the profile root.
    ASSERT_EQ(0, MakeDirectories(Data(), 01777));
    test_support::CTempDir elsewhere;
    const std::string partner = Data() + "/1";
    ASSERT_EQ(0, RunAsNobody([&] {
                  return mkdir(partner.c_str(), 0755) == 0 &&
                                 symlink(elsewhere.Path().c_str(), (partner + "/shop1").c_str()) == 0
                             ? 0
                             : 1;
              }));

    const HostRun refused = Host({"rows"});
    EXPECT_EQ("init: result -593", refused.Line("init:")) << refused.output;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
    const std::string owner = "принадлежит другому пользователю (владелец nobody, права 0755)";
    // Root's "log" is 0755 in the profile root an older kit left open: the
    // lines the run says go there.
    const std::string kept = ReadFile(Data() + "/log/kept.log");
    EXPECT_NE(std::string::npos,
              kept.find("Файл журнала " + partner + "/shop1/7/log/host.log не используется: директория " + partner +
                        " " + owner))
        << kept;
    EXPECT_NE(std::string::npos, kept.find("Директория профиля " + partner + " " + owner)) << kept;
}

// What another user could do inside a terminal's tree while root's kit
// runs, or after a run that ended uncleanly: link the lock file at the
// next day's log name (where root would later take it for its log, open to
// all), open the lock file to hold its lock, or plant a directory at the
// store's -wal. The tree is root's alone, so none of it can be done; the
// next start goes on.
TEST_F(LocalUser, NoOtherUserMakesOrOpensAnythingInTheTerminalsTree)
{
    const HostRun killed = Host({"accrue"}, "online.answered:1");
    ASSERT_NE(0, killed.status) << killed.output;
    const std::string terminal = TerminalDirectory();
    const std::string lockFile = terminal + "/this_profile_locked";
    ASSERT_TRUE(Exists(lockFile));
    for (const char* directory : {"", "/base", "/log"}) EXPECT_EQ(0700u, ModeOf(terminal + directory)) << directory;
    EXPECT_EQ(0600u, ModeOf(lockFile));

    const std::string nextDaysLog = terminal + "/log/261215.kit.log";
    const int done = RunAsNobody([&] {
        const int fd = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) close(fd);
        return (fd >= 0 ? 1 : 0) | (link(lockFile.c_str(), nextDaysLog.c_str()) == 0 ? 2 : 0) |
               (mkdir((StorePath() + "-wal").c_str(), 0755) == 0 ? 4 : 0);
    });
    EXPECT_EQ(0, done) << "1: opened the lock file, 2: linked it at the log's name, 4: made the -wal directory";
    EXPECT_FALSE(Exists(nextDaysLog));

    const HostRun next = Host({"rows"});
    ASSERT_EQ(0, next.status) << next.output;
    EXPECT_EQ("init: result 0", next.Line("init:"));
}

// An earlier kit's terminal, its directories open to all and its lock file
// left writable by all by a run that ended uncleanly. Another user linked
// that lock file at the store's journal name, holds its lock, and made a
// directory (with a file in it) at its -wal name. The next start closes the
// tree to others and makes its lock file anew whatever that user holds
// (which leaves the journal's name the one link to the old file, still
// writable by all); what stands at the journal's and the -wal's names may
// hold rows, so the store is refused (-598) and both stay whole, each named
// with the repair. Once an administrator has moved
// them aside, the next start finds its row.
TEST_F(LocalUser, EarlierKitsTreeIsNarrowedAndWhatWasPlantedInItKeptWhole)
{
    const HostRun stored = Host({"accrue"});
    ASSERT_EQ(0, stored.status) << stored.output;
    const std::string id = IdOf(stored.Line("accrue "));
    ASSERT_FALSE(id.empty()) << stored.output;
    const std::string terminal = TerminalDirectory();
    const std::string lockFile = terminal + "/this_profile_locked";
    for (const char* directory : {"", "/base", "/log"}) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 01777));
    ASSERT_EQ(0, close(open(lockFile.c_str(), O_RDWR | O_CREAT, 0666)));
    ASSERT_EQ(0, chmod(lockFile.c_str(), 0666));

    const std::string journal = StorePath() + "-journal";
    const std::string wal = StorePath() + "-wal";
    ASSERT_EQ(0, RunAsNobody([&] {
                  if (link(lockFile.c_str(), journal.c_str()) != 0) return 1;
                  if (mkdir(wal.c_str(), 0755) != 0) return 2;
                  const int fd = open((wal + "/planted").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  return fd >= 0 && close(fd) == 0 ? 0 : 3;
              }));
    const struct stat plantedWal = StatOf(wal);
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    {
        const test_support::CFileLockHolder held(lockFile, true);
        ASSERT_TRUE(held.Holding());
        const HostRun next = Host({"rows"});
        EXPECT_EQ("init: result -598", next.Line("init:")) << next.output;
        for (const char* directory : {"", "/base", "/log"}) EXPECT_EQ(0700u, ModeOf(terminal + directory)) << directory;
        const std::string log = ReadFile(Data() + "/log/kit_host.log");
        EXPECT_NE(std::string::npos, log.find("Директория профиля " + terminal +
                                              " закрыта для других пользователей: права 01777 заменены на 0700"))
            << log;
        EXPECT_NE(
            std::string::npos,
            log.find(
                "Файл блокировки профиля " + lockFile +
                " удалён: у файла несколько жёстких ссылок (владелец root, права 0666, жёстких ссылок: 2), блокировку "
                "держит процесс " +
                std::to_string(held.Pid()) + " другого пользователя nobody"))
            << log;
        EXPECT_NE(std::string::npos,
                  log.find("qor.db3-journal не открыт: доступен на запись группе или остальным (владелец root, права "
                           "0666); " +
                           RepairAdviceFor(terminal)))
            << log;
    }
    EXPECT_TRUE(Exists(journal));
    const struct stat keptWal = StatOf(wal);
    EXPECT_EQ(plantedWal.st_ino, keptWal.st_ino);
    EXPECT_EQ(nobody, keptWal.st_uid);
    EXPECT_TRUE(Exists(wal + "/planted"));

    ASSERT_EQ(0, rename(journal.c_str(), (terminal + "/journal.moved").c_str()));
    ASSERT_EQ(0, rename(wal.c_str(), (terminal + "/wal.moved").c_str()));
    const HostRun after = Host({"rows"});
    ASSERT_EQ(0, after.status) << after.output;
    EXPECT_EQ("init: result 0", after.Line("init:"));
    EXPECT_FALSE(after.Line("row " + id + ":").empty()) << after.output;
}

// The command a refusal gives, as the host's log has it: the rest of the
// line after "чтобы исправить, выполните: " that follows what; empty when
// there is none.
std::string AdvisedCommand(const std::string& log, const std::string& what)
{
    const std::string words = "; чтобы исправить, выполните: ";
    const size_t at = log.find(what);
    const size_t begin = at == std::string::npos ? at : log.find(words, at);
    if (begin == std::string::npos) return "";
    const size_t end = log.find('\n', begin);
    return log.substr(begin + words.size(), end == std::string::npos ? end : end - begin - words.size());
}

// The path in directory of the entry whose inode is inode; empty when none.
std::string PathOfInode(const std::string& directory, ino_t inode)
{
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (StatOf(entry.path()).st_ino == inode) return entry.path();
    return "";
}

// A directory on the terminal's way (the profile root, the partner's, the
// location's) opened to every user's writes after set-up: anyone may then
// rename what stands in it, the terminal's directory and its rows with it,
// and put their own in its place. The start is refused (-593) with the
// terminal's repair; run by sh as printed, it closes the directory, and the
// next start finds the row. Sticky, as an older kit left the profile root,
// it lets no one rename another's entry, and is taken as it stands.
struct WayDirectory
{
    const char* name;
    const char* path;  // below the profile root
};

const WayDirectory kWayDirectories[] = {{"ProfileRoot", ""}, {"Partners", "/1"}, {"Locations", "/1/shop1"}};

void PrintTo(const WayDirectory& way, std::ostream* out)
{
    *out << way.name;
}

class WayOpenToOthers : public LocalUser, public ::testing::WithParamInterface<WayDirectory>
{};

TEST_P(WayOpenToOthers, IsRefusedWithTheRepairThatClosesIt)
{
    const HostRun stored = Host({"accrue"});
    ASSERT_EQ(0, stored.status) << stored.output;
    const std::string id = IdOf(stored.Line("accrue "));
    ASSERT_FALSE(id.empty()) << stored.output;
    const std::string way = Data() + GetParam().path;
    const std::string terminal = TerminalDirectory();
    // What stands in it on the terminal's way, renamed aside and back by
    // nobody: 0 when done.
    const std::string below = terminal.substr(0, terminal.find('/', way.size() + 1));
    const auto renameAsNobody = [&] {
        return RunAsNobody([&] {
            const std::string aside = below + ".moved";
            return rename(below.c_str(), aside.c_str()) == 0 && rename(aside.c_str(), below.c_str()) == 0 ? 0 : 1;
        });
    };
    ASSERT_EQ(0, chmod(way.c_str(), 01777));
    EXPECT_EQ(1, renameAsNobody());
    const HostRun sticky = Host({"rows"});
    EXPECT_EQ("init: result 0", sticky.Line("init:")) << sticky.output;

    ASSERT_EQ(0, chmod(way.c_str(), 0777));
    ASSERT_EQ(0, renameAsNobody());
    const HostRun refused = Host({"rows"});
    EXPECT_EQ("init: result -593", refused.Line("init:")) << refused.output;
    const std::string log = ReadFile(Data() + "/log/kit_host.log");
    // The profile root open so is an older kit's layout: the line says to
    // move the site, by the README's section, before the command.
    const std::string olderLayout = GetParam().path[0] == '\0'
                                        ? "это раскладка прежней версии комплекта: перенесите площадку, как описано в "
                                          "README, раздел \"Moving from an older kit\"; "
                                        : "";
    EXPECT_NE(std::string::npos, log.find("Директория профиля " + way +
                                          " открыта для записи другим пользователям (владелец root, права 0777); " +
                                          olderLayout + RepairAdviceFor(terminal) + "\n"))
        << log;
    const std::string command = AdvisedCommand(log, way + " открыта для записи");
    ASSERT_EQ(RepairRun(terminal), command);
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    EXPECT_EQ(0755u, ModeOf(way));
    EXPECT_EQ(1, renameAsNobody());

    const HostRun back = Host({"rows"});
    ASSERT_EQ(0, back.status) << back.output;
    EXPECT_EQ("init: result 0", back.Line("init:"));
    EXPECT_FALSE(back.Line("row " + id + ":").empty()) << back.output;
}

INSTANTIATE_TEST_SUITE_P(E2e, WayOpenToOthers, ::testing::ValuesIn(kWayDirectories),
                         [](const ::testing::TestParamInfo<WayDirectory>& info) { return info.param.name; });

// Another user's store in a terminal an earlier kit left open to all (here
// root's store given to that user, with an accrual kept for upload): the
// start refuses it (-598), leaves it whole and names it, its owner and mode
// and the repair. Another user's store is never copied in: the repair sets
// it aside whole, the other user's still, where only root reaches it (a
// directory of root's alone beside the terminal) and sqlite3 reads every
// row, and the kit makes a fresh store.
TEST_F(LocalUser, AnotherUsersStoreIsRefusedAndSetAsideWholeByTheRepair)
{
    const HostRun stored = Host({"accrue-offline", "commit", "rows"});
    ASSERT_EQ(0, stored.status) << stored.output;
    const std::string id = IdOf(stored.Line("accrue-offline "));
    ASSERT_FALSE(id.empty()) << stored.output;
    const std::string row = stored.Line("row " + id + ":");
    ASSERT_FALSE(row.empty()) << stored.output;
    const std::string terminal = TerminalDirectory();
    for (const char* directory : {"", "/base", "/log"}) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 0777));
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    ASSERT_EQ(0, chown(StorePath().c_str(), nobody, static_cast<gid_t>(-1)));
    const struct stat before = StatOf(StorePath());
    const std::string content = ReadFile(StorePath());

    const HostRun refused = Host({"rows"});
    EXPECT_EQ("init: result -598", refused.Line("init:")) << refused.output;
    const struct stat kept = StatOf(StorePath());
    EXPECT_EQ(before.st_ino, kept.st_ino);
    EXPECT_EQ(nobody, kept.st_uid);
    EXPECT_TRUE(content == ReadFile(StorePath()));
    const std::string log = ReadFile(Data() + "/log/kit_host.log");
    const std::string command = RepairRun(terminal);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(before.st_mode & 07777));
    EXPECT_NE(std::string::npos,
              log.find(std::string("qor.db3 не открыт: принадлежит другому пользователю (владелец nobody, права 0") +
                       mode + "); чтобы исправить, выполните: " + command + "\n"))
        << log;

    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string roots = test_support::RootsAsideOf(terminal);
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(0u, StatOf(roots).st_uid);
    EXPECT_EQ(0700u, StatOf(roots).st_mode & 07777);
    const std::string aside = PathOfInode(roots + "/base", before.st_ino);
    ASSERT_FALSE(aside.empty());
    const HostRun back = Host({"rows"});
    ASSERT_EQ(0, back.status) << back.output;
    EXPECT_EQ("init: result 0", back.Line("init:"));
    EXPECT_EQ("", back.Line("row " + id + ":")) << back.output;
    EXPECT_EQ(nobody, StatOf(aside).st_uid);
    EXPECT_TRUE(content == ReadFile(aside));
    EXPECT_EQ("1", test_support::Cli("file:" + aside + "?immutable=1",
                                     "SELECT count(*) FROM ALL_OPERATIONS WHERE ID='" + id + "'"));
}

// In an earlier kit's tree, open to all, another user made an empty store
// of its own where the kit's goes, and keeps it open for writing. The start
// refuses it (-598) with a command; run word for word, it gives the kit a
// store no descriptor from before reaches: the kit's next start stores an
// accrual, which that user's emptying and writing through its descriptor
// leave where they were.
TEST_F(LocalUser, StoreAnotherUserHoldsOpenIsOutOfItsReachOnceTheAdviceIsRun)
{
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    const std::string terminal = TerminalDirectory();
    for (const char* directory : {"", "/base", "/log"}) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 0777));
    for (const char* ending : {"", "-wal", "-shm", "-journal"}) unlink((StorePath() + ending).c_str());
    test_support::CHeldForWriting held(StorePath(), true);
    ASSERT_TRUE(held.Holding());

    const HostRun refused = Host({"rows"});
    EXPECT_EQ("init: result -598", refused.Line("init:")) << refused.output;
    const std::string command =
        AdvisedCommand(ReadFile(Data() + "/log/kit_host.log"), StorePath() + " не открыт: принадлежит другому");
    ASSERT_FALSE(command.empty());
    ASSERT_EQ(0, std::system(command.c_str())) << command;

    const HostRun stored = Host({"accrue-offline", "commit", "rows"});
    ASSERT_EQ(0, stored.status) << stored.output;
    EXPECT_EQ("init: result 0", stored.Line("init:"));
    const std::string id = IdOf(stored.Line("accrue-offline "));
    ASSERT_FALSE(id.empty()) << stored.output;
    const std::string row = stored.Line("row " + id + ":");
    ASSERT_FALSE(row.empty()) << stored.output;

    ASSERT_TRUE(held.Overwrite(kPlantedText));
    const HostRun after = Host({"rows"});
    ASSERT_EQ(0, after.status) << after.output;
    EXPECT_EQ("init: result 0", after.Line("init:"));
    EXPECT_EQ(row, after.Line("row " + id + ":")) << after.output;
    EXPECT_EQ(0600u, ModeOf(StorePath()));
    EXPECT_EQ(0u, StatOf(StorePath()).st_uid);
}

// An earlier kit left its tree open to all, and its store and the day's
// log readable by all, and another user opened both then and holds them.
// The next start keeps every row and every line, but writes nothing more
// that those descriptors read: the store it writes is a copy of root's
// alone, and the day log a fresh file of root's alone, the earlier one set
// aside whole beside it.
TEST_F(LocalUser, WhatAnotherUserOpenedInAnEarlierTreeReadsNothingAfterTheStart)
{
    // The core's log settings as installed (the terminal's day log).
    const CCoreLogSettings coreLog(ReadFile(std::string(QOR_SOURCE_DIR) + "/kestrin_dll/libkestrin.so.1.logconf"));
    ASSERT_TRUE(coreLog.Written());
    const char kEarlierCard[] = "4000001111111117";
    const char kLaterCard[] = "4000002222222224";
    // Both runs' clocks stand at noon of the day the case began, so that both
    // write that day's log at any hour; without the centre, whose
    // certificate may be newer than that noon, each run takes the same path.
    StopCentre();
    const std::time_t noon = test_support::NoonOfDay(std::time(nullptr), 0);
    const auto hostAtNoon = [&](const std::vector<std::string>& steps) {
        clockShift = noon - std::time(nullptr);
        return Host(steps);
    };
    const HostRun first = hostAtNoon({std::string("card:") + kEarlierCard, "accrue"});
    ASSERT_EQ(0, first.status) << first.output;
    const std::string id = IdOf(first.Line("accrue "));
    ASSERT_FALSE(id.empty()) << first.output;

    const std::string terminal = TerminalDirectory();
    const std::string dayLog = terminal + "/log/" + test_support::DayText(noon) + ".kit.log";
    for (const char* directory : {"", "/base", "/log"}) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 0777));
    for (const std::string& file : {StorePath(), dayLog}) ASSERT_EQ(0, chmod(file.c_str(), 0644)) << file;
    ASSERT_FALSE(Exists(StorePath() + "-wal"));
    const CHeldFiles held({StorePath(), dayLog});
    ASSERT_TRUE(held.Holding());
    const std::vector<std::string> before = held.Read();
    ASSERT_EQ(2u, before.size());
    ASSERT_NE(std::string::npos, before[0].find(kEarlierCard));

    const HostRun next = hostAtNoon({std::string("card:") + kLaterCard, "accrue", "rows"});
    ASSERT_EQ(0, next.status) << next.output;
    EXPECT_EQ("init: result 0", next.Line("init:"));
    const std::string later = IdOf(next.Line("accrue "));
    ASSERT_FALSE(later.empty()) << next.output;
    EXPECT_FALSE(next.Line("row " + id + ":").empty()) << next.output;

    // Through the descriptors opened before, nothing has changed.
    const std::vector<std::string> after = held.Read();
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(before[0].size(), after[0].size());
    EXPECT_TRUE(before[0] == after[0]);
    EXPECT_EQ(std::string::npos, after[0].find(kLaterCard));
    EXPECT_EQ(before[1].size(), after[1].size());
    EXPECT_TRUE(before[1] == after[1]);
    // The store under its name, root's alone, with all it held and the new;
    // the day log's earlier lines set aside whole beside it, root's alone,
    // and the new ones in a fresh file of root's alone at its name.
    for (const std::string& file : {StorePath(), dayLog}) EXPECT_EQ(0600u, ModeOf(file)) << file;
    EXPECT_NE(std::string::npos, ReadFile(StorePath()).find(kLaterCard));
    const std::string log = ReadFile(dayLog);
    EXPECT_NE(std::string::npos, log.find(later)) << log;
    const std::string dayName = test_support::DayText(noon) + ".kit.log";
    std::string aside;
    for (const auto& entry : std::filesystem::directory_iterator(terminal + "/log"))
        if (IsSetAsideLogName(entry.path().filename().string(), dayName)) aside = entry.path().string();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(0600u, ModeOf(aside));
    EXPECT_EQ(before[1], ReadFile(aside));
    EXPECT_NE(std::string::npos, log.find("Файл базы данных " + StorePath() +
                                          " был доступен группе или остальным (владелец root, права 0644)"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("Файл журнала " + dayLog + " был доступен группе или остальным (владелец root, права 0644)"))
        << log;
}

// In an earlier kit's tree, open to all, another user made a file of its
// own at the day log's name before the day's first start. The start leaves
// it whole, that user's, and writes the day's lines to a file of root's
// beside it, with a WAR line there naming both and the terminal's repair.
TEST_F(LocalUser, AnotherUsersFileAtTheDayLogsNameIsKeptWholeAndNamedWithTheRepair)
{
    const CCoreLogSettings coreLog(ReadFile(std::string(QOR_SOURCE_DIR) + "/kestrin_dll/libkestrin.so.1.logconf"));
    ASSERT_TRUE(coreLog.Written());
    // Both runs at noon of the day the case began, so that both name that
    // day's log at any hour; no step needs the centre.
    StopCentre();
    const std::time_t now = std::time(nullptr);
    const std::time_t noon = test_support::NoonOfDay(now, 0);
    clockShift = noon - now;
    // The first start makes the tree; its day log goes, for the other
    // user's file to take the name.
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    const std::string terminal = TerminalDirectory();
    const std::string dayName = test_support::DayText(noon) + ".kit.log";
    const std::string dayLog = terminal + "/log/" + dayName;
    ASSERT_EQ(0, unlink(dayLog.c_str()));
    for (const char* directory : {"", "/base", "/log"}) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 0777));
    const std::string text = kPlantedText;
    ASSERT_EQ(0, RunAsNobody([&] {
                  const int fd = open(dayLog.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                  if (fd < 0) return 1;
                  const bool written =
                      fchmod(fd, 0644) == 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                  return close(fd) == 0 && written ? 0 : 2;
              }));
    const struct stat planted = StatOf(dayLog);

    const HostRun run = Host({});
    EXPECT_EQ("init: result 0", run.Line("init:")) << run.output;
    const struct stat kept = StatOf(dayLog);
    EXPECT_EQ(planted.st_ino, kept.st_ino);
    EXPECT_EQ(getpwnam("nobody")->pw_uid, kept.st_uid);
    EXPECT_EQ(0644u, kept.st_mode & 07777);
    EXPECT_EQ(text, ReadFile(dayLog));
    std::string beside;
    for (const auto& entry : std::filesystem::directory_iterator(terminal + "/log"))
        if (IsBesideName(entry.path().filename().string(), dayName)) beside = entry.path().string();
    ASSERT_FALSE(beside.empty());
    EXPECT_EQ(0u, StatOf(beside).st_uid);
    EXPECT_EQ(0600u, ModeOf(beside));
    const std::string log = ReadFile(beside);
    EXPECT_NE(std::string::npos,
              log.find(" WAR   root Файл журнала " + dayLog +
                       " не используется: принадлежит другому пользователю (владелец nobody, права 0644); строки "
                       "пишутся в " +
                       beside + "; " + RepairAdviceFor(terminal) + "\n"))
        << log;
}

// In an earlier kit's tree, open to all, another user made a directory of
// its own that it holds open. The start leaves it whole (it may hold that
// user's lines), with a line that names it and sets it aside; the tree
// closed around it, that user makes nothing but inside it.
TEST_F(LocalUser, WhatAnotherUserMadeInAnEarlierTreeStaysWholeAndNamed)
{
    ASSERT_EQ("init: result 0", Host({}).Line("init:"));
    const std::string terminal = TerminalDirectory();
    for (const char* directory : {"", "/base", "/log"}) ASSERT_EQ(0, chmod((terminal + directory).c_str(), 0777));
    const std::string keep = terminal + "/log/keep";
    ASSERT_EQ(0, RunAsNobody([&] { return mkdir(keep.c_str(), 0777) == 0 && chmod(keep.c_str(), 0777) == 0 ? 0 : 1; }));
    int ready[2];
    int ask[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(ask));
    const pid_t holder = test_support::StartAsNobody([&] {
        close(ready[0]);
        close(ask[1]);
        const int fd = open(keep.c_str(), O_RDONLY | O_DIRECTORY);
        const int base = open((terminal + "/base").c_str(), O_RDONLY | O_DIRECTORY);
        char command = 0;
        if (fd < 0 || base < 0 || write(ready[1], "R", 1) != 1 || read(ask[0], &command, 1) != 1) return 64;
        const int inBase = openat(base, "made", O_WRONLY | O_CREAT | O_EXCL, 0666);
        return (mkdirat(fd, "made.d", 0777) == 0 ? 0 : 1) | (inBase >= 0 ? 2 : 0);
    });
    ASSERT_NE(-1, holder);
    close(ready[1]);
    close(ask[0]);
    char answer = 0;
    const bool holding = read(ready[0], &answer, 1) == 1 && answer == 'R';
    close(ready[0]);

    const HostRun run = Host({"rows"});
    const bool asked = write(ask[1], "t", 1) == 1;
    close(ask[1]);
    int status = 0;
    ASSERT_EQ(holder, waitpid(holder, &status, 0));
    ASSERT_TRUE(holding && asked);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: made nothing in its own, 2: made a file in root's base";
    EXPECT_TRUE(Exists(keep + "/made.d"));
    const std::string hostLog = ReadFile(Data() + "/log/kit_host.log");
    EXPECT_NE(std::string::npos,
              hostLog.find("Директория профиля " + keep + " (владелец nobody" +
                           ", права 0777): не используется и оставлено как есть; " + RepairAdviceFor(terminal) + "\n"))
        << hostLog;
}

// The settings' VAR goes through root's link, in a directory no one else
// may write, to the data directory: the kit starts, and its store and log
// file are where the link leads.
TEST_F(LocalUser, RootsLinkToTheDataDirectoryIsFollowed)
{
    const std::string site = scratch / "site";
    ASSERT_EQ(0, mkdir(site.c_str(), 0755));
    ASSERT_EQ(0, chmod(site.c_str(), 0755));
    ASSERT_EQ(0, symlink(var.Path().c_str(), (site + "/var").c_str()));
    std::ofstream(settings + "/" + profile + ".conf") << "VAR=" << site << "/var\n";

    const HostRun run = Host({"accrue"});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ("init: result 0", run.Line("init:"));
    EXPECT_FALSE(IdOf(run.Line("accrue ")).empty()) << run.output;
    EXPECT_TRUE(Exists(StorePath()));
    EXPECT_NE(std::string::npos, ReadFile(Data() + "/log/kit_host.log").find("InitProfile - ok"));
}

// The settings' VAR lies below a directory of root's that its group may
// write, the group holding another user, with no directory open to all
// above it. That user moves root's data aside and makes a "var/lib" of its
// own in its place: the kit makes nothing inside it, says which directory it
// refused, and finds its rows again once its own tree is back.
TEST_F(LocalUser, DataSwappedBelowADirectoryItsGroupMayWriteIsRefused)
{
    test_support::CTempDir site(QOR_LOCALSTATEDIR);
    if (!test_support::OpenToNobodysGroup(site.Path())) GTEST_SKIP() << "nobody cannot reach " << site.Path();
    const std::string data = site / "var";
    std::ofstream(settings + "/" + profile + ".conf") << "VAR=" << data << "\n";
    std::ofstream(settings + "/kit_host.logconf") << "log4cplus.rootLogger=INFO, KEPT\n"
                                                     "log4cplus.appender.KEPT=log4cplus::FileAppender\n"
                                                     "log4cplus.appender.KEPT.File="
                                                  << scratch / "kept.log"
                                                  << "\n"
                                                     "log4cplus.appender.KEPT.layout=log4cplus::PatternLayout\n"
                                                     "log4cplus.appender.KEPT.layout.ConversionPattern=%-5p %c %m%n\n";
    const HostRun first = Host({"accrue"});
    ASSERT_EQ(0, first.status) << first.output;
    const std::string id = IdOf(first.Line("accrue "));
    ASSERT_FALSE(id.empty()) << first.output;

    const std::string hidden = site / "var.hidden";
    ASSERT_EQ(0, RunAsNobody([&] {
                  return rename(data.c_str(), hidden.c_str()) == 0 && mkdir(data.c_str(), 0755) == 0 &&
                                 mkdir((data + "/lib").c_str(), 0755) == 0
                             ? 0
                             : 1;
              }));
    const HostRun refused = Host({"rows"});
    EXPECT_EQ("init: result -593", refused.Line("init:")) << refused.output;
    EXPECT_TRUE(std::filesystem::is_empty(data + "/lib"));
    const std::string kept = ReadFile(scratch / "kept.log");
    EXPECT_NE(std::string::npos, kept.find("Директория профиля " + data +
                                           " принадлежит другому пользователю (владелец nobody, права 0755)"))
        << kept;

    ASSERT_EQ(0, rename(data.c_str(), (site / "planted").c_str()));
    ASSERT_EQ(0, rename(hidden.c_str(), data.c_str()));
    const HostRun back = Host({"rows"});
    ASSERT_EQ(0, back.status) << back.output;
    EXPECT_EQ("init: result 0", back.Line("init:"));
    EXPECT_FALSE(back.Line("row " + id + ":").empty()) << back.output;
}

}  // namespace
}  // namespace e2e_test
