/*
 * Calls write again from the first byte not yet taken; empty data gives 0 without a call to write.
 */
#include "common/write_all.h"

#include <unistd.h>

#include <cerrno>

int WriteAll(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(written);
    }
    return 0;
}
