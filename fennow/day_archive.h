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
// beside the archive (made exclusively at a random name no one can take
// first, flushed and synced) and renamed over it only when complete; the old
// archive stays whole until then.
// A log directory may be shared: everything is done on the directory's
// descriptor, never following a link. What stands at the archive's name is
// added to only when the one table for entries the kit did not make says so
// (DayArchive); anything else (another user's file or link, one others may
// write) is left whole and the day's archive written beside it, to one the
// kit made there already or to a new one (BesideName), with a WAR line. The
// new copy is readable by the kit's user alone. Every failure is logged on
// the given logger.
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
    // recompression. Returns 0, or -1 when the archive (at its name or
    // beside it) cannot be read or the copy cannot be written.
    int Begin(const std::string& replaced);
    // Deflates (level 9) the rest of the file open on fd as the entry name;
    // sourcePath names it in the log. Returns 0 once the whole file is read
    // and its entry closed, else -1.
    int AddFile(int fd, const std::string& sourcePath, const std::string& name, bool zip64);
    // Closes the new copy, syncs it and renames it over the archive (to a new
    // archive's name only while that is free), then syncs the directory. Returns 0, or -1 when any step fails (the archive
    // then stays as it was).
    int Commit();

    // For the log statements.
    log4cplus::Logger GetLogger() const { return m_logger; }

    // The archive's name now: beside the one asked for when that was not
    // the kit's to add to.
    const std::string& Name() const { return m_name; }

private:
    enum class Found
    {
        Nothing,  // no entry at the name
        ToAddTo,  // the kit's own archive: *old open on it
        NotOurs,  // the table leaves it whole: *info says what it is
        Failed    // it could not be looked at: *problem says why
    };
    Found Look(const std::string& name, DescriptorFile* old, struct stat* info, std::string* problem) const;
    bool OpenArchive(DescriptorFile* old);
    std::string ArchiveBeside() const;
    int CopyEntries(unzFile source, const std::string& replaced);
    int CopyEntry(unzFile source, const unz_file_info64& info, const char* name);
    void Discard();

    log4cplus::Logger m_logger;
    int m_directory;
    std::string m_directoryPath;
    std::string m_name;
    std::string m_path;
    std::string m_tempName;
    DescriptorFile m_temp;
    zipFile m_zip;
    bool m_replacing = false;     // an archive stood at m_name when the copy began
    struct stat m_replaced = {};  // that archive, as the door judged it
};

// Whether the kit may add to the archive info describes (its link not
// followed): the table's DayArchive row says Use, and it is a regular file.
bool IsArchiveToAddTo(const struct stat& info);
