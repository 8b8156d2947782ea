// CDayArchive: one day's zip archive of log files, updated by replacement.
#pragma once

#include <sys/stat.h>

#include <log4cplus/logger.h>

#include <string>

#include "unzip.h"
#include "zip.h"
#include "zip_descriptor_file.h"

// Writing into an archive in place leaves its central directory broken until
// the archive is closed: a failure or a crash midway would make the whole
// day's archive unreadable. So the new content is written as a new file
// beside the archive (created exclusively, flushed and synced) and renamed
// over it only when complete; the old archive stays whole until then.
// Log directories are open to everyone: everything is done on the checked
// directory's descriptor, never following a link; the archive is carried
// over only when IsArchiveToAddTo holds, and the new copy is readable by the
// kit's user alone. Every failure is logged on the given logger.
class CDayArchive
{
public:
    // The archive name in the directory open on directory (kept open by the
    // caller while this lives); directoryPath names it in the log.
    CDayArchive(const log4cplus::Logger& logger, int directory, const std::string& directoryPath,
                const std::string& name);
    // An unfinished new copy is removed; the archive stays as it was.
    ~CDayArchive();
    CDayArchive(const CDayArchive&) = delete;
    CDayArchive& operator=(const CDayArchive&) = delete;

    // Starts the new copy with every entry of the present archive (none when
    // there is no archive yet) except those named replaced, copied without
    // recompression. Returns 0, or -1 when the archive's name is taken by
    // anything IsArchiveToAddTo refuses (an ERR line says why), the archive
    // cannot be read or the copy cannot be written.
    int Begin(const std::string& replaced);
    // Deflates (level 9) the rest of the file open on fd as the entry name;
    // sourcePath names it in the log. Returns 0 once the whole file is read
    // and its entry closed, else -1.
    int AddFile(int fd, const std::string& sourcePath, const std::string& name, bool zip64);
    // Closes the new copy, syncs it and renames it over the archive, then
    // syncs the directory. Returns 0, or -1 when any step fails (the archive
    // then stays as it was).
    int Commit();

    // For the log statements.
    log4cplus::Logger GetLogger() const { return m_logger; }

private:
    int CopyEntries(unzFile source, const std::string& replaced);
    int CopyEntry(unzFile source, const unz_file_info64& info, const char* name);
    void Discard();

    log4cplus::Logger m_logger;
    int m_directory;
    std::string m_name;
    std::string m_path;
    std::string m_tempName;
    DescriptorFile m_temp;
    zipFile m_zip;
};

// Whether the entry info describes (its link not followed) is an archive the
// kit may add to: a regular file with one link of the kit's own user that
// neither its group nor others may write. Anything else another user could
// have put there or written into, and its entries never reach the kit's
// archives. False, with *problem saying why, otherwise.
bool IsArchiveToAddTo(const struct stat& info, std::string* problem);
