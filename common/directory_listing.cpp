#include "common/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/system_text.h"

namespace {

std::atomic<unsigned long> g_namesListed{0};

}  // namespace

Listing ListDirectory(int fd, const ListingBound& bound, std::vector<ListedEntry>* entries, std::string* problem)
{
    // closedir closes what it lists, so it lists a duplicate, closed on exec
    // as every descriptor the kit opens; that shares fd's offset, hence the
    // rewind: the listing is whole whatever was read on fd before, and
    // leaves fd's offset wherever it ends.
    const int listed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        *problem = ErrnoText(errno);
        if (listed >= 0) close(listed);
        return Listing::Failed;
    }
    rewinddir(listing);
    size_t read = 0;
    Listing result = Listing::Whole;
    errno = 0;
    while (const struct dirent* item = readdir(listing)) {
        if (++read > bound.names || std::chrono::steady_clock::now() >= bound.until) {
            result = Listing::Cut;
            break;
        }
        const std::string name = item->d_name;
        if (name != "." && name != "..") entries->push_back(ListedEntry{name, item->d_type == DT_DIR});
        errno = 0;
    }
    if (result == Listing::Whole && errno != 0) {
        *problem = ErrnoText(errno);
        result = Listing::Failed;
    }
    closedir(listing);
    g_namesListed += read;
    return result;
}

unsigned long NamesListed()
{
    return g_namesListed;
}
