#include "log_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/linux/ScopedLock.h"
#include "common/printable_name.h"
#include "root_log.h"

namespace {

// "160209_" for 9 February 2016.
std::string DayPrefix(const ulmarsh::CDateTime& t)
{
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%02d%02d%02d_", t.Year() % 100, t.Month(), t.Day());
    return buffer;
}

// A name with a drive letter ("C:/logs/app") names its file itself: the day
// goes in front of its last component, and neither the log directory nor
// ".log" is added.
std::string FileNameFor(const std::string& logPath, const std::string& logName, const std::string& day)
{
    if (logName.size() >= 2 && logName[1] == ':') {
        const std::string::size_type slash = logName.find_last_of("/\\");
        if (slash == std::string::npos) return logName;
        return logName.substr(0, slash + 1) + day + logName.substr(slash + 1);
    }
    return logPath + day + logName + ".log";
}

const int kLogAccess = O_RDWR | O_APPEND;
// The records may hold what the centre says of card holders.
const mode_t kLogFileMode = 0600;
const int kBesideTries = 8;

// Log directories may be shared: the file at a log's name is taken only
// when it is the kit user's own, closed to others; anything else there (a
// link, another user's file, a file linked elsewhere, an earlier kit's
// open to others) stays whole, and the records go to a new file of the
// kit's beside it. Null when none can be had: the record is then lost like
// any that cannot be written; *refused says why when the walk to its
// directory refused an entry on the way.
FILE* OpenLogFile(const std::string& fileName, std::string* refused)
{
    const size_t slash = fileName.rfind('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string directoryPath = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
    std::string problem;
    const int directory = OpenOwnDirectory(directoryPath, &problem);
    if (directory < 0) {
        if (errno != ENOENT) *refused = problem;
        return nullptr;
    }
    KitEntry entry;
    bool opened = OpenKitEntry(directory, name, EntryName::FrameworkLog, kLogAccess, kLogFileMode, &entry, &problem);
    for (int attempt = 0; opened && entry.fd < 0 && attempt < kBesideTries; ++attempt) {
        const std::string beside = BesideName(name);
        opened = !beside.empty() &&
                 OpenKitEntry(directory, beside, EntryName::FrameworkLog, kLogAccess, kLogFileMode, &entry, &problem);
    }
    close(directory);
    if (entry.fd < 0) return nullptr;
    const int fd = entry.Release();
    FILE* file = fdopen(fd, "a+b");
    if (file == nullptr) close(fd);
    return file;
}

}  // namespace

CLogWriter::CLogWriter(ulmarsh::ISysObject* node) : ulmarsh::CObject(node), m_sequence(0) {}

CLogWriter::~CLogWriter()
{
    CloseFiles();
}

ulmarsh::Interface* CLogWriter::QueryAggregated(const char* id)
{
    ulmarsh::Interface* part = nullptr;
    if (id == nullptr) return nullptr;
    if (strcmp(id, ulmarsh::ILogWriter::IID) == 0)
        part = static_cast<ulmarsh::ILogWriter*>(this);
    else if (strcmp(id, ulmarsh::ILogWriter_V3::IID) == 0)
        part = static_cast<ulmarsh::ILogWriter_V3*>(this);
    if (part != nullptr) CObject::AddRef();
    return part;
}

int CLogWriter::OnCreate()
{
    const char* path = GetAttribute("logpath", "");
    m_logPath = path != nullptr ? path : "";
    // An empty path stays empty: the files then go to the working directory.
    if (!m_logPath.empty() && m_logPath.back() != '/' && m_logPath.back() != '\\') m_logPath += '/';
    return 0;
}

void CLogWriter::Write(const char* logName, const char* text)
{
    WriteAt(logName, text, 0, ulmarsh::CDateTime::Now());
}

void CLogWriter::WriteDeferred(const char* logName, const char* text, int deferred)
{
    WriteAt(logName, text, deferred, ulmarsh::CDateTime::Now());
}

void CLogWriter::WriteAt(const char* logName, const char* text, int deferred, const ulmarsh::CDateTime& when)
{
    LogRecord record = BuildRecord(logName, text, when);
    if (deferred == 0) {
        WriteRecord(record);
        return;
    }
    CScopedLock lock(&m_mutex);
    m_pending.push_back(std::move(record));
}

void CLogWriter::DiscardDeferred()
{
    const pthread_t self = pthread_self();
    CScopedLock lock(&m_mutex);
    m_pending.remove_if([self](const LogRecord& r) { return pthread_equal(r.thread, self) != 0; });
}

void CLogWriter::FlushDeferred()
{
    const pthread_t self = pthread_self();
    CScopedLock lock(&m_mutex);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (pthread_equal(it->thread, self) == 0) {
            ++it;
            continue;
        }
        WriteRecord(*it);
        it = m_pending.erase(it);
    }
}

CLogWriter::LogRecord CLogWriter::BuildRecord(const char* logName, const char* text, const ulmarsh::CDateTime& when)
{
    LogRecord record{when, FileNameFor(m_logPath, logName != nullptr ? logName : "", DayPrefix(when)), pthread_self(),
                     0, text != nullptr ? text : ""};
    // Every text uses up a number, whether it is written, kept back or dropped.
    CScopedLock lock(&m_mutex);
    record.sequence = m_sequence++;
    return record;
}

void CLogWriter::WriteRecord(const LogRecord& r)
{
    char header[64];
    snprintf(header, sizeof header, "\r\n%04d/%02d/%02d %02d:%02d:%02d.%03d", r.time.Year(), r.time.Month(),
             r.time.Day(), r.time.Hour(), r.time.Minute(), r.time.Second(), r.time.Millisecond());
    const std::string day = DayPrefix(r.time);

    std::string refused;
    {
        CScopedLock lock(&m_mutex);
        // A record of another day closes every open file; the files of the
        // day being written are opened again on demand.
        if (day != m_currentDay) {
            CloseFiles();
            m_refused.clear();
            m_currentDay = day;
        }
        FILE* file = FileFor(r.fileName, &refused);
        if (file != nullptr) {
            fprintf(file, "%s %08X %d %s", header, static_cast<unsigned>(static_cast<std::uint32_t>(r.thread)),
                    r.sequence, r.text.c_str());
            fflush(file);
        }
    }
    // Said outside the writer's lock, once a day for each file: the root
    // logger's appenders may write through this writer too.
    if (!refused.empty())
        QOR_LOG_ROOT(ulmarsh::LOG_WAR, "Журнал " + PrintableName(r.fileName) + " не открыт: директория " + refused +
                                           "; его записи теряются");
}

FILE* CLogWriter::FileFor(const std::string& fileName, std::string* refused)
{
    const auto found = m_files.find(fileName);
    if (found != m_files.end()) return found->second;
    std::string problem;
    FILE* file = OpenLogFile(fileName, &problem);
    // A file that cannot be opened loses the record; the next one tries again.
    if (file == nullptr) {
        if (!problem.empty() && m_refused.insert(fileName).second) *refused = problem;
        return nullptr;
    }
    m_files.emplace(fileName, file);
    return file;
}

void CLogWriter::CloseFiles()
{
    for (auto& entry : m_files) fclose(entry.second);
    m_files.clear();
}
