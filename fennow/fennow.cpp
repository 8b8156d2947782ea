#include "fennow.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "_log_client.h"
#include "file_finder.h"
#include "common/civil_time.h"
#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_deadline.h"
#include "common/user_name.h"
#include "day_archive.h"

namespace {

// A log modified this recently may still be written: it waits for a later run.
const std::int64_t kBusySeconds = 600;
const std::int64_t kSecondsPerDay = 86400;

// Closes a descriptor at the end of its scope.
class CDescriptor
{
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor()
    {
        if (m_fd >= 0) close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The files of directory, held open on dirFd, alone (no subdirectories)
// matching mask and last modified before seconds after the epoch.
CFileFinder FileSearch(int dirFd, const std::string& directory, const char* mask, std::int64_t before)
{
    CFileFinder finder;
    finder.SetDirectory(directory, dirFd);
    finder.AddMask(mask);
    finder.SetFindFiles(true);
    finder.SetFindDirectories(false);
    finder.SetFindDots(false);
    finder.SetRecursive(false);
    finder.SetModifiedBefore(before);
    return finder;
}

// "%02d%02d%02d" of the local day of when.
std::string DayStamp(std::int64_t when)
{
    struct tm day = {};
    civil::LocalFields(when, &day);  // a file's time is always one it breaks down
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", day.tm_year % 100, day.tm_mon + 1, day.tm_mday);
    return stamp;
}

// Whether the directory open on dirFd is one that other users' kits pack
// in too: its group or others may write it (the programs' shared log), or
// it is not the kit user's own (root's, which every user's programs log
// into). A terminal's own log is its user's alone and is neither.
bool IsSharedDirectory(int dirFd)
{
    KitEntry held;
    return !JudgeHeldEntry(dirFd, EntryName::TreeDirectory, &held) || held.IsAnotherUsers() ||
           (held.st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The archive a log of the day of when goes to, in the directory open on
// dirFd: the kit user's own "<yymmdd>.<user>.zip" once there is one; else a
// "<yymmdd>.zip" (a site's older archive, or the terminal's own) that the
// user may add to; else a new one, "<yymmdd>.zip" in a directory of the
// user's alone, the user's own name in a shared one. Another user's entry
// at the user's own name is passed by with the archive beside it
// (CDayArchive).
std::string ArchiveNameFor(int dirFd, std::int64_t when, bool shared, const std::string& user)
{
    const std::string day = DayStamp(when);
    const std::string own = day + "." + user + ".zip";
    const std::string plain = day + ".zip";
    struct stat info;
    if (fstatat(dirFd, own.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return own;
    if (fstatat(dirFd, plain.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return IsArchiveToAddTo(dirFd, plain) ? plain : own;
    return shared ? own : plain;
}

// The file name names in the directory open on dirFd is still the one
// packed, as it was when packed: removing it loses nothing.
bool UnchangedSincePacked(int dirFd, const std::string& name, int fd, const struct stat& packed)
{
    struct stat now;
    struct stat named;
    return fstat(fd, &now) == 0 && fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == packed.st_dev && named.st_ino == packed.st_ino && now.st_size == packed.st_size &&
           now.st_mtim.tv_sec == packed.st_mtim.tv_sec && now.st_mtim.tv_nsec == packed.st_mtim.tv_nsec;
}

// Removes the kit user's own file at name, a name of kind, in the directory
// open on dirFd, judged as it goes (the door): anything else stays.
void RemoveOwn(int dirFd, const std::string& name, EntryName kind)
{
    std::string aside;
    std::string said;
    RemoveKitEntry(dirFd, name, kind, RepairsUntil(), &aside, &said);
}

}  // namespace

CFennow::CFennow(ulmarsh::ISysObject* node)
    : CObjectEx(node), CInterfaceImpl<IFennow>(node), m_archAliveTime(90), m_startCount(0)
{
}

void CFennow::OnDestroy()
{
    {
        CScopedLock lock(&m_startMutex);
        m_startCount = 0;
        m_worker.Stop(0);
    }
    CObjectEx::OnDestroy();
}

int CFennow::Start(int archAliveTime)
{
    QOR_TRACE(trace, "Запуск менеджера лог-файлов ArchAliveTime = %d", archAliveTime);
    CScopedLock lock(&m_startMutex);
    m_archAliveTime = archAliveTime;
    if (m_startCount == 0) {
        const int result = m_worker.Start(&CFennow::Worker, this);
        if (result != 0) {
            // Not counted: the next Start tries again.
            QOR_LOG_ERR("Не удалось запустить поток архивирования (%d)", result);
            return 0;
        }
    }
    ++m_startCount;
    return 0;
}

int CFennow::Stop()
{
    QOR_TRACE(trace, "Остановка менеджера лог-файлов");
    CScopedLock lock(&m_startMutex);
    if (m_startCount > 0 && --m_startCount == 0) m_worker.Stop(0);
    return 0;
}

// Registering and unregistering answer 0 whatever they are given: a
// directory that is not given is left out with a line.
bool CFennow::IsGiven(const char* directory) const
{
    if (directory != nullptr && *directory != '\0') return true;
    QOR_LOG_ERR("Не задан каталог лог-файлов");
    return false;
}

int CFennow::AddDirectory(const char* directory)
{
    if (!IsGiven(directory)) return 0;
    CScopedLock lock(&m_directoryMutex);
    m_directories.insert(directory);
    return 0;
}

int CFennow::RemoveDirectory(const char* directory)
{
    if (!IsGiven(directory)) return 0;
    CScopedLock lock(&m_directoryMutex);
    m_directories.erase(directory);
    return 0;
}

int CFennow::Worker(void* context, const std::atomic<bool>& stop)
{
    CFennow* self = static_cast<CFennow*>(context);
    ulmarsh::CDateTime last = ulmarsh::CDateTime::Now();
    self->ProcessLogFiles(last);
    while (!stop) {
        const ulmarsh::CDateTime now = ulmarsh::CDateTime::Now();
        if (now.DiffHours(last) >= 1) {
            self->ProcessLogFiles(now);
            last = now;
        }
        SleepUnlessStopped(stop, 100);
    }
    return 0;
}

int CFennow::ProcessLogFiles(const ulmarsh::CDateTime& now)
{
    QOR_TRACE(trace, "Обработка лог-файлов");
    // Every file of the run is judged against this one time: a clock read
    // again for the search would move a file of the day's first second into
    // the day before once a second passed between the readings.
    RunTime at;
    if (!now.ToSeconds(&at.now) ||
        !ulmarsh::CDateTime(now.Year(), now.Month(), now.Day(), 0, 0, 0, 0).ToSeconds(&at.today)) {
        QOR_LOG_ERR("Не удалось определить начало дня");
        return -1;
    }
    CScopedLock lock(&m_directoryMutex);
    int result = 0;
    for (const std::string& directory : m_directories) {
        // One directory that fails does not keep the others untidy.
        const int processed = ProcessDirectory(directory, at);
        if (processed < 0 && result == 0) result = processed;
    }
    return result;
}

int CFennow::ProcessDirectory(const std::string& directory, const RunTime& at)
{
    QOR_TRACE(trace, "Обработка файлов %s", PrintableName(directory).c_str());
    std::string problem;
    CDescriptor dir(OpenOwnDirectory(directory, &problem));
    if (dir.Get() < 0) {
        QOR_LOG_ERR("Ошибка при поиске log-файлов %s: директория %s", PrintableName(directory).c_str(),
                    problem.c_str());
        return -1;
    }
    // Another process of the kit may tidy the same directory; archives are
    // replaced whole, so two runs at once would lose each other's entries.
    if (flock(dir.Get(), LOCK_EX | LOCK_NB) != 0) {
        QOR_LOG_INF("Каталог %s обрабатывается другим процессом", PrintableName(directory).c_str());
        return 0;
    }
    std::vector<std::string> files;
    const int found = FindOldLogFiles(dir.Get(), directory, at, files);
    if (found < 0) return found;
    // Other users' logs and archives are theirs to pack and delete, every
    // hour: one line says how many, not one each.
    int othersPassed = 0;
    if (!files.empty()) PackFiles(dir.Get(), directory, files, at, othersPassed);
    const int result = DeleteOldArchives(dir.Get(), directory, at, othersPassed);
    if (othersPassed > 0)
        QOR_LOG_INF("В каталоге %s пропущено файлов других пользователей: %d", PrintableName(directory).c_str(),
                    othersPassed);
    return result;
}

int CFennow::FindOldLogFiles(int dirFd, const std::string& directory, const RunTime& at,
                             std::vector<std::string>& files)
{
    QOR_TRACE(trace, "Ищем все лог файлы созданные вчера или раньше ");
    // The very bound packing judges each file by again.
    const CFileFinder finder = FileSearch(dirFd, directory, "*.*.log", at.today);
    std::string error;
    if (finder.Find(files, &error) < 0) {
        QOR_LOG_ERR("Ошибка при поиске log-файлов %s", PrintableName(directory).c_str());
        trace.SetStatus(-1, "%s", error.c_str());
        return -1;
    }
    QOR_LOG_INF("Найдено %d файлов", static_cast<int>(files.size()));
    return 0;
}

void CFennow::PackFiles(int dirFd, const std::string& directory, const std::vector<std::string>& files,
                        const RunTime& at, int& othersPassed)
{
    QOR_TRACE(trace, "Упаковка файлов");
    const std::int64_t busyAfter = at.now - kBusySeconds;
    const bool shared = IsSharedDirectory(dirFd);
    const std::string user = EffectiveUserName();
    for (const std::string& name : files) {
        const std::string path = JoinPath(directory, name);
        // Through the door: the directory may be open to everyone, so what
        // stands there is judged by what was opened, and another user's
        // entry (a link too) is never opened.
        KitEntry entry;
        std::string why;
        if (!OpenKitEntry(dirFd, name, EntryName::LogFile, O_RDONLY, 0, &entry, &why)) {
            QOR_LOG_ERR("Не удалось открыть исходный файл %s", PrintableName(path).c_str());
            continue;
        }
        if (entry.IsAnotherUsers()) {
            ++othersPassed;
            continue;
        }
        const struct stat info = entry.st;
        CDescriptor source(entry.Release());
        // Only a regular file of the kit's user with one link: anything else
        // may be endless, sparse or another's (swapped in since).
        if (!IsOwnRegularFile(info, &why) || source.Get() < 0) {
            QOR_LOG_WAR("Файл %s не упаковывается: %s", PrintableName(path).c_str(), why.c_str());
            continue;
        }
        if (info.st_mtime >= at.today) continue;  // written again since it was found
        if (info.st_mtime > busyAfter) {
            QOR_LOG_ERR("Файл %s занят - архивирование будет выполнено позже", PrintableName(path).c_str());
            continue;
        }
        const std::string archive = ArchiveNameFor(dirFd, info.st_mtime, shared, user);
        if (PackFile(dirFd, directory, source.Get(), info, path, archive) != 0) continue;
        if (UnchangedSincePacked(dirFd, name, source.Get(), info))
            RemoveOwn(dirFd, name, EntryName::LogFile);
        else
            QOR_LOG_WAR("Файл %s изменился во время упаковки - он будет упакован повторно",
                        PrintableName(path).c_str());
    }
}

int CFennow::PackFile(int dirFd, const std::string& directory, int fd, const struct stat& info,
                      const std::string& source, const std::string& archive)
{
    QOR_TRACE(trace, "Упаковка файла %s -> %s", PrintableName(source).c_str(),
              PrintableName(JoinPath(directory, archive)).c_str());
    const std::string name = GetFileName(source.c_str());
    CDayArchive day(GetLogger(), dirFd, directory, archive);
    const bool zip64 = info.st_size >= static_cast<off_t>(0xFFFFFFFFu);
    return day.Begin(name) == 0 && day.AddFile(fd, source, name, zip64) == 0 && day.Commit() == 0 ? 0 : -1;
}

int CFennow::DeleteOldArchives(int dirFd, const std::string& directory, const RunTime& at, int& othersPassed)
{
    QOR_TRACE(trace, "Удаление старых архивов");
    const std::int64_t bornBefore = at.now - m_archAliveTime * kSecondsPerDay;
    const CFileFinder finder = FileSearch(dirFd, directory, "*.zip", bornBefore);
    std::vector<std::string> archives;
    if (finder.Find(archives) < 0) {
        QOR_LOG_ERR("Ошибка поиска файлов");
        return -1;
    }
    for (const std::string& name : archives) {
        const std::string path = JoinPath(directory, name);
        // Only the kit's own archives go; the finder looked by name.
        KitEntry archive;
        if (!LookAtKitEntry(dirFd, name, EntryName::DayArchive, &archive) || archive.st.st_mtime >= bornBefore)
            continue;
        if (archive.IsAnotherUsers()) {
            ++othersPassed;
            continue;
        }
        std::string why;
        if (!IsOwnRegularFile(archive.st, &why)) {
            QOR_LOG_WAR("Файл %s не удаляется: %s", PrintableName(path).c_str(), why.c_str());
            continue;
        }
        QOR_LOG_INF("Удаление старого файла %s", PrintableName(path).c_str());
        RemoveOwn(dirFd, name, EntryName::DayArchive);
    }
    return 0;
}
