/*
 * Writes files into a zip through minizip, over a descriptor opened and judged here instead of a
 * name minizip would open itself. The constructor opens the descriptor and then the zip handle on
 * top of it, AddFile deflates one input per call into that handle, and Close lets both go in
 * reverse order. Entry names come from making both the base and the input's path absolute and then
 * taking one relative to the other.
 */
#include "zip_archive.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/printable_name.h"
#include "common/system_text.h"

namespace fs = boost::filesystem;

namespace cslib {

namespace {

const size_t kBlockSize = 4096;

}  // namespace

// The data size of 12 is the 16-byte record less its two leading 16-bit fields. User and group
// keep their low 16 bits: 70000 is stored as 4464.
CZipArchive::UnixAttrs::UnixAttrs(const struct stat& file)
    : headerId(htole16(0x000D)),
      dataSize(htole16(12)),
      accessTime(0),
      modificationTime(htole32(static_cast<uint32_t>(file.st_mtime))),
      userId(htole16(static_cast<uint16_t>(getuid()))),
      groupId(htole16(static_cast<uint16_t>(getgid())))
{
}

CZipArchive::CZipArchive(const std::string& name, const std::string& base)
    : m_file{-1, false}, m_zip(nullptr), m_base(AbsolutePath(base))
{
    // The current directory may be open to others: through the door, an
    // archive of that name is added to only when the table takes it (the
    // tool user's own, no one else may write), judged as opened, and a file
    // someone else prepared there never gets the kit's logs.
    KitEntry archive;
    std::string why;
    const std::string failed = "Failed on open archive file : " + PrintableName(name);
    // An empty why means the reason is in errno, so errno is read before anything else can change
    // it.
    if (!OpenKitEntryAt(name, EntryName::DayArchive, O_RDWR, 0600, &archive, &why))
        throw std::runtime_error(failed + " (" + (why.empty() ? ErrnoText(errno) : why) + ")");
    if (archive.fd < 0) throw std::runtime_error(failed + " (" + EntryProblem(archive.st, S_IFREG) + ")");
    // A file just made has no zip directory to read, so it is started afresh; an existing one has
    // its directory read and new entries added to it.
    const int mode = archive.made ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP;
    m_file.fd = archive.Release();
    zlib_filefunc64_def functions = DescriptorFunctions(&m_file);
    m_zip = zipOpen2_64(name.c_str(), mode, nullptr, &functions);
    if (m_zip == nullptr) {
        // The destructor does not run when the constructor throws, so the descriptor must be
        // released here.
        Close();
        throw std::runtime_error(failed);
    }
}

CZipArchive::~CZipArchive()
{
    Close();
}

void CZipArchive::Close()
{
    // zipClose writes the central directory through the descriptor, so it has to come before
    // close. Resetting both fields makes a second call do nothing.
    if (m_zip != nullptr) {
        zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }
    if (m_file.fd >= 0) {
        close(m_file.fd);
        m_file.fd = -1;
    }
}

void CZipArchive::AddFile(int input, const std::string& path)
{
    struct stat info;
    if (fstat(input, &info) != 0) throw std::runtime_error("Failed on open input file : " + PrintableName(path));
    const CFileAttrsT<UnixAttrs> attrs(info);
    const std::string entry = RelativePath(AbsolutePath(path), m_base);
    // 4294967295 bytes is the first length that no longer fits the plain 32-bit size field; one
    // byte less still gives 0.
    const int zip64 = static_cast<uint64_t>(info.st_size) >= 0xFFFFFFFFu ? 1 : 0;
    // With no file info passed, the entry's own date stays zero and the modification time is
    // carried by the extra field alone. Negative window bits ask for raw deflate without a zlib
    // header, as zip entries need.
    if (zipOpenNewFileInZip3_64(m_zip, entry.c_str(), nullptr, nullptr, 0, attrs.GetData(),
                                static_cast<uInt>(attrs.GetSize()), nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, zip64) != ZIP_OK)
        throw std::runtime_error("Failed on add file to archive : " + PrintableName(entry));
    // Declared only once the entry is open, so each way out below, a throw included, closes it
    // before the next entry or Close.
    struct CEntry
    {
        zipFile zip;
        ~CEntry() { zipCloseFileInZip(zip); }
    } open_entry{m_zip};
    // No further than the length the entry was opened for: another user's
    // writer appending meanwhile does not keep the tool reading.
    std::vector<char> block(kBlockSize);
    // A file of 10000 bytes is read as 4096, 4096 and 1808; an empty one gives an entry without
    // data.
    for (off_t left = info.st_size; left > 0;) {
        const ssize_t got =
            read(input, block.data(), static_cast<size_t>(std::min(left, static_cast<off_t>(block.size()))));
        if (got < 0) {
            if (errno == EINTR) continue;
            const std::string why = ErrnoText(errno);
            throw std::runtime_error("error reading file " + PrintableName(path) + " error: " + why);
        }
        // The file became shorter than fstat told; without this the loop would never end, as left
        // would stay above 0.
        if (got == 0) break;
        if (zipWriteInFileInZip(m_zip, block.data(), static_cast<unsigned>(got)) < 0)
            throw std::runtime_error("Error on writing archive");
        left -= got;
    }
}

std::string CZipArchive::RelativePath(const std::string& path, const std::string& base)
{
    const fs::path p(path), b(base);
    if (p.has_root_path() && p.root_path() != b.root_path()) return path;
    if (!p.has_root_path() && b.has_root_path())
        throw std::runtime_error("cannot uncomplete a path relative path from a rooted base");
    auto pi = p.begin(), bi = b.begin();
    // Skips the shared leading elements. For /var/log/qor/a.log against /var/tmp these are the
    // root and var; the tmp left in the base becomes "..", giving "../log/qor/a.log".
    while (pi != p.end() && bi != b.end() && *pi == *bi) {
        ++pi;
        ++bi;
    }
    std::vector<std::string> parts;
    // A base ending in a slash yields a last element "." or an empty one, which is no directory to
    // climb out of.
    for (; bi != b.end(); ++bi)
        if (!bi->empty() && *bi != ".") parts.emplace_back("..");
    for (; pi != p.end(); ++pi) parts.push_back(pi->string());
    std::string result;
    for (const std::string& part : parts) result += (result.empty() ? "" : "/") + part;
    return result;
}

// Only joins texts: "." and ".." elements stay as they are. From /tmp, "a/b" gives "/tmp/a/b" and
// an empty path gives "/tmp".
std::string CZipArchive::AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        throw std::runtime_error("Failed on get current directory : " + ErrnoText(errno));
    const std::string directory = buffer.data();
    return path.empty() ? directory : directory + "/" + path;
}

}  // namespace cslib
