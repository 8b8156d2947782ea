// cslib::CZipArchive: the log collection's zip archive writer over minizip.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "zip.h"
#include "zip_descriptor_file.h"

namespace cslib {

class CZipArchive
{
public:
    // Source of an entry's central-directory extra field.
    class IFileAttrs
    {
    public:
        virtual int GetSize() const = 0;
        virtual const void* GetData() const = 0;
        virtual ~IFileAttrs() {}
    };

    // The PKWARE Unix extra field (little-endian): access time 0, the file's
    // modification time, and the running program's user and group.
    struct __attribute__((packed)) UnixAttrs
    {
        uint16_t headerId;
        uint16_t dataSize;
        uint32_t accessTime;
        uint32_t modificationTime;
        uint16_t userId;
        uint16_t groupId;
        explicit UnixAttrs(const struct stat& file);
    };
    static_assert(sizeof(UnixAttrs) == 16, "the Unix extra field is 16 bytes");

    template <class Record>
    class CFileAttrsT : public IFileAttrs
    {
    public:
        explicit CFileAttrsT(const struct stat& file) : m_record(file) {}
        int GetSize() const override { return sizeof(Record); }
        const void* GetData() const override { return &m_record; }

    private:
        Record m_record;
    };

    // Creates the archive name (mode 0600), or adds to the archive of that
    // name when it is a regular file with one link of the tool's own user
    // (an earlier run's within the same second; its mode kept). Anything
    // else of that name, a link or another user's file, is left as it is.
    // base is the directory entry names are relative to (AbsolutePath). Throws
    // std::runtime_error "Failed on open archive file : " + name, followed by
    // the reason when the name is refused.
    CZipArchive(const std::string& name, const std::string& base);
    // Closes the archive: the entries written so far stay readable.
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Deflates the file open on input, from where it stands and no more
    // bytes than its length as this starts, as the entry named by its path
    // relative to the base. Throws std::runtime_error on any failure; the entry is closed
    // either way.
    void AddFile(int input, const std::string& path);

    // path relative to base, as "/"-joined elements: the path itself when
    // their roots differ. Throws std::runtime_error for a relative path
    // against a rooted base.
    static std::string RelativePath(const std::string& path, const std::string& base);

    // path completed against the working directory when it is relative;
    // an absolute one as it is, without asking for the working directory,
    // which may be gone. Throws std::runtime_error, with the system's text,
    // when the working directory cannot be told.
    static std::string AbsolutePath(const std::string& path);

private:
    void Close();

    DescriptorFile m_file;
    zipFile m_zip;
    std::string m_base;
};

}  // namespace cslib
