#include "day_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "_log_client.h"
#include "common/directory_listing.h"
#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/kit_entry.h"
#include "common/kit_entry_removal.h"
#include "common/printable_name.h"
#include "common/random_name.h"
#include "common/system_text.h"
#include "file_finder.h"
#include "zip_descriptor_file.h"

namespace {

const size_t kBlockSize = 4096;
// A zip entry name is at most 65535 bytes, and the reader adds a 0.
const size_t kMaxEntryName = 65536;
// Sizes from here on need the zip64 form.
const ZPOS64_T kZip64Size = 0xFFFFFFFFu;
// The random letters of a new copy's name, and how many names are tried.
const int kTempLetters = 12;
const int kTempTries = 8;
// How long one look for an archive beside may read the directory: another
// user may fill a shared one (and at most kNamesLookedAt names are read).
const std::chrono::seconds kLookingTime(1);

}  // namespace

bool IsArchiveToAddTo(int directory, const std::string& name)
{
    KitEntry entry;
    return LookAtKitEntry(directory, name, EntryName::DayArchive, &entry) && S_ISREG(entry.st.st_mode) &&
           entry.action == EntryAction::Use;
}

CDayArchive::CDayArchive(const log4cplus::Logger& logger, int directory, const std::string& directoryPath,
                         const std::string& name)
    : m_logger(logger),
      m_directory(directory),
      m_directoryPath(directoryPath),
      m_name(name),
      m_path(JoinPath(directoryPath, name)),
      m_temp{-1, true},
      m_zip(nullptr)
{
}

CDayArchive::~CDayArchive()
{
    Discard();
}

CDayArchive::Found CDayArchive::Look(const std::string& name, DescriptorFile* old, struct stat* info,
                                     std::string* problem) const
{
    // Through the door: what stands there is judged, and only the kit's own
    // archive opened, that very inode.
    KitEntry entry;
    if (!OpenKitEntry(m_directory, name, EntryName::DayArchive, O_RDONLY, 0, &entry, problem))
        return errno == ENOENT ? Found::Nothing : Found::Failed;
    *info = entry.st;
    if (entry.fd < 0) return Found::NotOurs;
    old->fd = entry.Release();
    return Found::ToAddTo;
}

std::string CDayArchive::ArchiveBeside() const
{
    std::vector<ListedEntry> entries;
    std::string problem;
    ListDirectory(m_directory, ListingBound{std::chrono::steady_clock::now() + kLookingTime, kNamesLookedAt}, &entries,
                  &problem);
    for (const ListedEntry& entry : entries) {
        if (IsBesideName(entry.name, m_name) && IsArchiveToAddTo(m_directory, entry.name)) return entry.name;
    }
    return BesideName(m_name);
}

bool CDayArchive::OpenArchive(DescriptorFile* old)
{
    struct stat info;
    std::string problem;
    Found found = Look(m_name, old, &info, &problem);
    if (found == Found::NotOurs) {
        // Left whole: the day's archive goes beside it, one file a day.
        const std::string beside = ArchiveBeside();
        if (beside.empty()) {
            QOR_LOG_ERR("Не удалось открыть файл архива %s: не удалось выбрать имя рядом с ним",
                        PrintableName(m_path).c_str());
            return false;
        }
        const std::string line = EntryLine(EntryName::DayArchive, m_path, info, "");
        m_name = beside;
        m_path = JoinPath(m_directoryPath, beside);
        QOR_LOG_WAR("%s; архив этого дня: %s", line.c_str(), PrintableName(m_path).c_str());
        found = Look(m_name, old, &info, &problem);
        if (found == Found::NotOurs) problem = OwnerAndMode(info);
    }
    if (found == Found::Nothing || found == Found::ToAddTo) {
        m_replacing = found == Found::ToAddTo;
        if (m_replacing) m_replaced = info;
        return true;
    }
    QOR_LOG_ERR("Не удалось открыть файл архива %s: %s", PrintableName(m_path).c_str(), problem.c_str());
    return false;
}

int CDayArchive::Begin(const std::string& replaced)
{
    DescriptorFile old = {-1, false};
    if (!OpenArchive(&old)) return -1;

    // A name no one can make first (a link planted there is never
    // followed), readable by the kit's user alone: the logs hold what the
    // centre says of card holders.
    for (int attempt = 0; m_temp.fd < 0 && attempt < kTempTries; ++attempt) {
        m_tempName = RandomName(m_name + ".", kTempLetters, ".tmp");
        if (m_tempName.empty()) break;
        KitEntry copy;
        std::string problem;
        const bool opened = OpenKitEntry(m_directory, m_tempName, EntryName::DayArchive, O_RDWR, 0600, &copy, &problem);
        if (opened && copy.made) {
            m_tempMade = copy.st;
            m_temp.fd = copy.Release();
        }
        if (!opened && errno != EEXIST) break;
    }
    if (m_temp.fd < 0)
        m_tempName.clear();
    else {
        zlib_filefunc64_def functions = DescriptorFunctions(&m_temp);
        m_zip = zipOpen2_64(m_tempName.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    }
    if (m_zip == nullptr) {
        QOR_LOG_ERR("Не удалось открыть файл архива %s", PrintableName(m_path).c_str());
        if (old.fd >= 0) close(old.fd);
        return -1;
    }
    if (old.fd < 0) return 0;

    zlib_filefunc64_def functions = DescriptorFunctions(&old);
    unzFile source = unzOpen2_64(m_path.c_str(), &functions);
    int result = -1;
    if (source == nullptr) {
        QOR_LOG_ERR("Не удалось открыть файл архива %s", PrintableName(m_path).c_str());
    } else {
        result = CopyEntries(source, replaced);
        unzClose(source);
    }
    close(old.fd);
    return result;
}

int CDayArchive::CopyEntries(unzFile source, const std::string& replaced)
{
    unz_global_info64 global;
    if (unzGetGlobalInfo64(source, &global) != UNZ_OK) {
        QOR_LOG_ERR("Ошибка при чтении файла %s", PrintableName(m_path).c_str());
        return -1;
    }
    std::vector<char> name(kMaxEntryName);
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        unz_file_info64 info;
        const int moved = i == 0 ? unzGoToFirstFile(source) : unzGoToNextFile(source);
        if (moved != UNZ_OK ||
            unzGetCurrentFileInfo64(source, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
            QOR_LOG_ERR("Ошибка при чтении файла %s", PrintableName(m_path).c_str());
            return -1;
        }
        // A file packed again keeps only its latest content.
        if (replaced != name.data() && CopyEntry(source, info, name.data()) != 0) return -1;
    }
    return 0;
}

int CDayArchive::CopyEntry(unzFile source, const unz_file_info64& info, const char* name)
{
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(source, &method, &level, 1) != UNZ_OK) {
        QOR_LOG_ERR("Ошибка при чтении файла %s", PrintableName(m_path).c_str());
        return -1;
    }
    zip_fileinfo entry = {};
    entry.dosDate = info.dosDate;
    entry.internal_fa = info.internal_fa;
    entry.external_fa = info.external_fa;
    const int zip64 = info.uncompressed_size >= kZip64Size || info.compressed_size >= kZip64Size;
    if (zipOpenNewFileInZip2_64(m_zip, name, &entry, nullptr, 0, nullptr, 0, nullptr, method, level, 1, zip64) !=
        ZIP_OK) {
        QOR_LOG_ERR("Не удалось открыть ZIP файл внутри архива");
        unzCloseCurrentFile(source);
        return -1;
    }
    char block[kBlockSize];
    int result = 0;
    for (;;) {
        const int got = unzReadCurrentFile(source, block, sizeof block);
        if (got < 0) {
            QOR_LOG_ERR("Ошибка при чтении файла %s", PrintableName(m_path).c_str());
            result = -1;
            break;
        }
        if (got == 0) break;
        if (zipWriteInFileInZip(m_zip, block, static_cast<unsigned>(got)) < 0) {
            QOR_LOG_ERR("Ошибка записи в ZIP архив");
            result = -1;
            break;
        }
    }
    if (unzCloseCurrentFile(source) != UNZ_OK && result == 0) {
        QOR_LOG_ERR("Ошибка при чтении файла %s", PrintableName(m_path).c_str());
        result = -1;
    }
    if (zipCloseFileInZipRaw64(m_zip, info.uncompressed_size, info.crc) != ZIP_OK && result == 0) {
        QOR_LOG_ERR("Ошибка при закрытии ZIP файла внутри архива");
        result = -1;
    }
    return result;
}

int CDayArchive::AddFile(int fd, const std::string& sourcePath, const std::string& name, bool zip64)
{
    // No file information: the entry's date, time and attributes are zero.
    if (zipOpenNewFileInZip3_64(m_zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, zip64 ? 1 : 0) != ZIP_OK) {
        QOR_LOG_ERR("Не удалось открыть ZIP файл внутри архива");
        return -1;
    }
    char block[kBlockSize];
    bool complete = false;
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            QOR_LOG_ERR("Ошибка при чтении файла %s", PrintableName(sourcePath).c_str());
            break;
        }
        if (got == 0) {
            complete = true;
            break;
        }
        if (zipWriteInFileInZip(m_zip, block, static_cast<unsigned>(got)) < 0) {
            QOR_LOG_ERR("Ошибка записи в ZIP архив");
            break;
        }
    }
    if (zipCloseFileInZip(m_zip) != ZIP_OK) {
        QOR_LOG_ERR("Ошибка при закрытии ZIP файла внутри архива");
        return -1;
    }
    return complete ? 0 : -1;
}

int CDayArchive::Commit()
{
    const int closed = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    if (closed != ZIP_OK) {
        QOR_LOG_ERR("Ошибка при закрытии файла архива %s", PrintableName(m_path).c_str());
        Discard();
        return -1;
    }
    // In place of the archive the copy began from, which the door judged,
    // and nothing else; a new archive's name is taken only while it is free.
    std::string problem;
    const bool moved =
        m_replacing ? ReplaceKitEntry(m_directory, m_tempName, m_name, EntryName::DayArchive, m_replaced, &problem)
                    : RenameNoReplace(m_directory, m_tempName, m_directory, m_name);
    if (!moved) {
        if (!m_replacing) problem = ErrnoText(errno);
        QOR_LOG_ERR("Не удалось заменить файл архива %s: %s", PrintableName(m_path).c_str(), problem.c_str());
        Discard();
        return -1;
    }
    m_tempName.clear();
    Discard();
    // The rename reaches the disk before the caller removes what it packed.
    if (fsync(m_directory) != 0) {
        QOR_LOG_ERR("Не удалось сохранить на диск файл архива %s", PrintableName(m_path).c_str());
        return -1;
    }
    return 0;
}

void CDayArchive::Discard()
{
    if (m_zip != nullptr) {
        zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }
    if (m_temp.fd >= 0) {
        close(m_temp.fd);
        m_temp.fd = -1;
    }
    if (!m_tempName.empty()) {
        // Only the file made there: another user's entry that took its
        // name meanwhile stays.
        std::string said;
        RemoveKitEntryIfSame(m_directory, m_tempName, EntryName::DayArchive, m_tempMade, &said);
        m_tempName.clear();
    }
}
