/*
 * Does a log directory's file work through one descriptor: Open judges the directory and stores
 * the descriptor, path and repair mode, and the other methods pass m_fd with a bare name. Log
 * files are opened through a KitEntry, whose action decides between use, replacement and refusal
 * and whose Release hands the descriptor to the caller. The mutable members let const methods
 * remember what is still to be removed, what was last said about it, and which beside file was
 * last taken. Open must have succeeded before files are handled, since m_fd is -1 until then.
 */
#include "common/civil_time.h"
#include "common/logging/walked_log_directory.h"

#include <fcntl.h>
#include <log4cplus/helpers/loglog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "common/directory_listing.h"
#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/kit_entry_removal.h"
#include "common/kit_entry_walk.h"
#include "common/logging/log_file_lines.h"
#include "common/printable_name.h"
#include "common/random_name.h"
#include "common/repair_command.h"
#include "common/same_file.h"
#include "common/system_text.h"
#include "common/wall_clock.h"

namespace {

// No O_CREAT or O_TRUNC: making a file is left to OpenKitEntry, and emptying one is a separate
// ftruncate after the entry has been judged. O_APPEND puts each write at the current end, so
// processes sharing a file do not write over each other's lines.
const int kOpenForLines = O_WRONLY | O_APPEND;
const mode_t kLogFileMode = 0600;

// The local day when lies in, as a number that differs from one day to the next.
long DayOf(std::time_t when)
{
    struct tm local = {};
    civil::LocalFields(when, &local);  // a clock's or a file's time always breaks down
    // tm_year counts from 1900 and tm_mon from 0, so fields 100, 0 and 2 give 20000102. Two digits
    // each for month and day keep different days from meeting in one number.
    return (local.tm_year + 1900L) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// OpenFile's failure for an entry at the name that was not taken.
int InTheWay()
{
    // Replaces whatever errno the calls that judged the entry left behind.
    errno = EEXIST;
    return -1;
}

}  // namespace

CWalkedLogDirectory::~CWalkedLogDirectory()
{
    if (m_fd >= 0) close(m_fd);
}

// The default member values are set first, so m_fd is -1 when the assignment runs and it closes
// nothing.
CWalkedLogDirectory::CWalkedLogDirectory(CWalkedLogDirectory&& other) noexcept
{
    *this = std::move(other);
}

CWalkedLogDirectory& CWalkedLogDirectory::operator=(CWalkedLogDirectory&& other) noexcept
{
    // Without this a self-move would close the held descriptor and then forget it.
    if (this == &other) return *this;
    if (m_fd >= 0) close(m_fd);
    m_fd = other.m_fd;
    // The descriptor has one owner; left in other, it would be closed a second time by other's
    // destructor.
    other.m_fd = -1;
    m_path = std::move(other.m_path);
    m_repairs = other.m_repairs;
    m_terminal = std::move(other.m_terminal);
    m_openToOthers = std::move(other.m_openToOthers);
    m_closing = std::move(other.m_closing);
    m_asidesLeft = other.m_asidesLeft;
    m_saidLeft = std::move(other.m_saidLeft);
    m_beside = std::move(other.m_beside);
    return *this;
}

namespace {

// What closes the directory at path (owner's), others may write, where
// place says it lies.
std::string ClosingAdvice(const std::string& path, uid_t owner, const LogPlace& place)
{
    // The terminal's repair comes first, then the user log's, and a plain chmod only when neither
    // applies. An empty ShellWord leaves no name to put in a command, so that advice stays in
    // words.
    if (!place.terminal.empty()) return RepairAdviceFor(place.terminal);
    if (place.userLog) return AdviceToRun(RepairRunForUserLog(path));
    const std::string word = ShellWord(path);
    return word.empty() ? std::string("чтобы исправить, закройте её для записи другим пользователям: ") + kNoWordForName
                        : AdviceToRunOn("chmod go-w " + word, path, owner);
}

}  // namespace

std::string OpenToOthersCause(const std::string& path, const std::string& ownerAndMode)
{
    return "директория " + PrintableName(path) + " открыта для записи другим пользователям (" + ownerAndMode +
           "), файлы журнала в ней не создаются";
}

bool CWalkedLogDirectory::Open(const std::string& path, mode_t madeMode, std::string* problem, const LogPlace& place)
{
    const LogRepairs repairs = place.repairs;
    std::string why;
    const int fd = MakeOwnDirectory(path, madeMode, &why, true);
    if (fd < 0) {
        *problem = "директория " + why;
        return false;
    }
    // The checks read the descriptor, not the path, so the directory judged is the very one that
    // will be held.
    struct stat info;
    if (fstat(fd, &info) != 0) {
        *problem = "директория " + PrintableName(path) + " недоступна (" + ErrnoText(errno) + ")";
        close(fd);
        return false;
    }
    // Where another user may write, they can take a name the kit will use
    // first, sticky bit or not: the kit's names there are known in advance.
    m_openToOthers.clear();
    m_closing.clear();
    // Mode 0755 leaves no bit under this mask and passes; 0775 leaves 0020 and 1777 leaves 0022,
    // so both are refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        m_openToOthers = OwnerAndMode(info);
        m_closing = ClosingAdvice(path, info.st_uid, place);
        *problem = OpenToOthersCause(path, m_openToOthers) + "; " + m_closing;
        close(fd);
        return false;
    }
    // Reached only after the new directory passed the checks above, so a failed Open leaves an
    // earlier directory held with its path and repair mode unchanged.
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
    // The closing '/' lets the other methods build a path as m_path + name: "/var/log" is kept as
    // "/var/log/".
    m_path = path.empty() || path.back() == '/' ? path : path + "/";
    m_repairs = repairs;
    m_terminal = place.terminal;
    // Starts as true where repairs are allowed, because an earlier run may have left something
    // aside; the first OpenFile then looks. Under Held it stays false, so FinishRemovals touches
    // nothing.
    m_asidesLeft = repairs == LogRepairs::Made;
    if (m_asidesLeft) BeginRepairs();
    return true;
}

std::string CWalkedLogDirectory::HeldBack() const
{
    return "директория " + PrintableName(m_path) +
           " в дереве терминала, блокировку которого этот процесс не держит: найденное там не меняется";
}

std::string CWalkedLogDirectory::PathOf(const std::string& name) const
{
    return PrintableName(m_path + name);
}

std::string CWalkedLogDirectory::EntryLineOf(const std::string& name, EntryName kind, const struct stat& st) const
{
    return EntryLine(kind, m_path + name, st, m_terminal);
}

std::string CWalkedLogDirectory::AdviceAfter(const std::string& name, EntryName kind) const
{
    struct stat st;
    // st is read only when Describe filled it; an entry that has vanished gives empty advice. The
    // separator is added only to real advice, so the result can be appended to a line
    // unconditionally.
    const std::string advice = Describe(name, &st) ? RepairAdvice(kind, m_path + name, st, m_terminal) : "";
    return advice.empty() ? advice : "; " + advice;
}

void CWalkedLogDirectory::BeginRepairs()
{
    ::BeginRepairs();
}

int CWalkedLogDirectory::OpenFile(const std::string& name, EntryName kind, bool truncate, std::string* problem) const
{
    FinishRemovals();
    KitEntry entry;
    if (!OpenKitEntry(m_fd, name, kind, kOpenForLines, kLogFileMode, &entry, problem)) return -1;
    // A file made just now is already empty and private, so neither truncate nor the repair mode
    // matters to it.
    if (entry.made) return entry.Release();
    // Another process may be writing it: it is neither set aside nor emptied.
    const bool changes =
        entry.action == EntryAction::ReplaceWithPrivateCopy || (truncate && entry.action == EntryAction::Use);
    // Held does not refuse every existing file: with action Use and truncate false, changes is
    // false and the file is opened as it stands.
    if (changes && m_repairs == LogRepairs::Held) {
        *problem = HeldBack();
        errno = EBUSY;
        return -1;
    }
    switch (entry.action) {
        case EntryAction::Use:
            break;
        case EntryAction::ReplaceWithPrivateCopy: {
            // Not made as the kit makes its files: another user may hold a
            // descriptor opened before, which no mode change revokes.
            struct stat before;
            std::string aside;
            // On success entry carries the fresh file, before describes the old one and aside is
            // the old one's new name. The fresh file is empty, so this branch can return without
            // looking at truncate.
            if (!SetLinesAside(m_fd, name, kind, kLogFileMode, &entry, &before, &aside, problem)) return InTheWay();
            SayAboutLogFile(log4cplus::WARN_LOG_LEVEL,
                            "Файл журнала " + PathOf(name) + " был доступен группе или остальным (" +
                                OwnerAndMode(before) + "): его строки остались в " + PathOf(aside) +
                                " (теперь 0600), а строки пишутся в новый файл, доступный только владельцу");
            return entry.Release();
        }
        default:
            *problem = EntryProblem(entry.st, S_IFREG);
            return InTheWay();
    }
    // A usable action alone is not enough: without a descriptor, Release below would give the
    // caller nothing to write to and no reason why.
    if (entry.fd < 0) {
        *problem = EntryProblem(entry.st, S_IFREG);
        return InTheWay();
    }
    // Emptying through the descriptor hits the file that was judged, even if the name has since
    // been given to another.
    if (truncate && ftruncate(entry.fd, 0) != 0) {
        *problem = ErrnoText(errno);
        return -1;
    }
    return entry.Release();
}

int CWalkedLogDirectory::OpenTodaysBeside(const std::string& beside) const
{
    KitEntry entry;
    std::string why;
    // The test is by calendar day, not by age: a file last written at 23:59 is not taken at 00:01.
    // The reason in why is dropped, since a miss only sends OpenBeside to its next choice.
    if (!OpenKitEntry(m_fd, beside, EntryName::LogFile, kOpenForLines, 0, &entry, &why) || entry.fd < 0 ||
        entry.action != EntryAction::Use || DayOf(entry.st.st_mtime) != DayOf(wall_clock::NowSeconds()))
        return -1;
    return entry.Release();
}

// Tries the remembered file, then the listed ones, then a new name. On failure *problem is
// appended to, starting with "; ", so the caller passes in the text saying why name itself could
// not be opened.
int CWalkedLogDirectory::OpenBeside(const std::string& name, std::string* made, std::string* problem) const
{
    // The user's own file beside name, written today: reused, the one taken
    // last first. The look is bounded by names only, not by the repairs'
    // time: a reopening late in the day finds it as the start did.
    const auto last = m_beside.find(name);
    if (last != m_beside.end()) {
        const int fd = OpenTodaysBeside(last->second);
        if (fd >= 0) {
            *made = last->second;
            return fd;
        }
    }
    std::vector<ListedEntry> entries;
    std::string why;
    // The result is not tested: a listing that fails or stops early only offers fewer files to
    // reuse, and a fresh one is made below.
    ListDirectory(m_fd, ListingBound{std::chrono::steady_clock::time_point::max(), kNamesLookedAt}, &entries, &why);
    for (const ListedEntry& listed : entries) {
        if (!IsBesideName(listed.name, name)) continue;
        const int fd = OpenTodaysBeside(listed.name);
        if (fd < 0) continue;
        *made = listed.name;
        m_beside[name] = *made;
        return fd;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        *made = BesideName(name);
        KitEntry entry;
        if (made->empty()) {
            why = "нет случайных чисел";
            continue;
        }
        // entry.made is required so that a file already standing at the drawn name is not adopted;
        // another name is drawn instead, up to eight times.
        if (OpenKitEntry(m_fd, *made, EntryName::LogFile, kOpenForLines, kLogFileMode, &entry, &why) && entry.made) {
            m_beside[name] = *made;
            return entry.Release();
        }
    }
    *problem += "; файл рядом с ним не создан (" + why + ")";
    return -1;
}

bool CWalkedLogDirectory::RemoveOwnBeside(const std::string& name, std::string* problem) const
{
    std::vector<ListedEntry> entries;
    // Only a failed listing ends the work here. One cut short by its bounds still has its names
    // handled, so true speaks for the names listed, not for the whole directory.
    if (ListDirectory(m_fd, ListingBound{RepairsUntil(), kNamesLookedAt}, &entries, problem) == Listing::Failed)
        return false;
    // Stops at the first file that stays; those removed before it are gone even though the result
    // is false.
    for (const ListedEntry& entry : entries)
        if (IsBesideName(entry.name, name) && !Remove(entry.name, EntryName::LogBackup, problem)) return false;
    return true;
}

bool CWalkedLogDirectory::Exists(const std::string& name) const
{
    struct stat info;
    return Describe(name, &info);
}

bool CWalkedLogDirectory::Look(const std::string& name, EntryName kind, KitEntry* entry) const
{
    return LookAtKitEntry(m_fd, name, kind, entry);
}

bool CWalkedLogDirectory::Describe(const std::string& name, struct stat* info) const
{
    // The link itself is described, not its target, so a dangling link counts as existing and its
    // name as taken.
    return fstatat(m_fd, name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool CWalkedLogDirectory::Remove(const std::string& name, EntryName kind, std::string* problem) const
{
    if (m_repairs == LogRepairs::Held) {
        *problem = PathOf(name) + " не удалено: " + HeldBack();
        errno = EBUSY;
        return false;
    }
    std::string aside;
    std::string why;
    switch (RemoveKitEntry(m_fd, name, kind, RepairsUntil(), &aside, &why)) {
        case KitRemoval::Removed:
            return true;
        case KitRemoval::LeftAside:
            // The name is free, so the removal counts as done, but the flag makes the next
            // OpenFile go on with what was left aside.
            m_asidesLeft = true;
            SayAboutLogFile(log4cplus::WARN_LOG_LEVEL,
                            "Запись " + PathOf(name) + " убрана с имени файла журнала в " + PathOf(aside) + ": " + why);
            return true;
        case KitRemoval::Stays:
            break;
    }
    *problem = PathOf(name) + " не удалено (" + why + ")";
    return false;
}

void CWalkedLogDirectory::FinishRemovals() const
{
    // Past the repairs' time nothing is looked at: the next start or
    // rollover goes on.
    if (!m_asidesLeft || Expired(RepairsUntil())) return;
    std::string left;
    if (RemoveSetAside(m_fd, RepairsUntil(), &left)) {
        // Later openings skip the look until Remove leaves something aside again. Clearing the
        // last line lets the same leftover be reported anew if it comes back.
        m_asidesLeft = false;
        m_saidLeft.clear();
        return;
    }
    const std::string line =
        "В директории журналов " + PrintableName(m_path) + " не удалено то, что убрано с имён файлов журнала: " + left;
    // OpenFile comes here each time, so an unchanged leftover is reported once rather than at
    // every opening.
    if (line == m_saidLeft) return;
    m_saidLeft = line;
    SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, line);
}

bool CWalkedLogDirectory::Rename(const std::string& from, const std::string& to, std::string* renamedTo,
                                 std::string* problem) const
{
    if (m_repairs == LogRepairs::Held) {
        *problem = PathOf(from) + " не переименовано: " + HeldBack();
        return false;
    }
    // Never over anything at to: a file of the kit's there holds lines, and
    // so may another user's; then from goes beside it, its inode kept.
    if (RenameNoReplace(m_fd, from, m_fd, to)) {
        *renamedTo = to;
        return true;
    }
    // Only a taken name earns a second try; other errors would not be cured by another name. The
    // caller must read *renamedTo, since true does not mean the file is at to.
    if (errno == EEXIST) {
        *renamedTo = RenameAside(m_fd, from, m_fd, AsideName::Beside, to);
        if (!renamedTo->empty()) return true;
    }
    *problem = PathOf(from) + " не удалось переименовать в " + PathOf(to) + " (" + ErrnoText(errno) + ")";
    return false;
}
