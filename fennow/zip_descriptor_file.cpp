/*
 * Lets minizip read and write an archive through a descriptor the caller already holds, by
 * replacing the open and close steps of its stdio functions and keeping the rest.
 */
#include "zip_descriptor_file.h"

#include <unistd.h>

#include <cstdio>

namespace {

voidpf OpenDescriptor(voidpf opaque, const void* /*path*/, int mode)
{
    // fclose later closes this duplicate, so the caller's own descriptor stays open.
    const int fd = dup(static_cast<DescriptorFile*>(opaque)->fd);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, (mode & ZLIB_FILEFUNC_MODE_WRITE) != 0 ? "r+b" : "rb");
    if (file == nullptr) close(fd);
    return file;
}

// A write that only reached the stdio buffer fails here at the latest, and
// zipClose reports it.
int CloseDescriptor(voidpf opaque, voidpf stream)
{
    FILE* file = static_cast<FILE*>(stream);
    int result = 0;
    // fsync does not see bytes still in the stdio buffer, so fflush goes first.
    if (static_cast<DescriptorFile*>(opaque)->sync && (fflush(file) != 0 || fsync(fileno(file)) != 0)) result = -1;
    if (fclose(file) != 0) result = -1;
    return result;
}

}  // namespace

zlib_filefunc64_def DescriptorFunctions(DescriptorFile* file)
{
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = OpenDescriptor;
    functions.zclose_file = CloseDescriptor;
    functions.opaque = file;
    return functions;
}
