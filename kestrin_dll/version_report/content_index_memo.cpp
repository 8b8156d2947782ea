#include "content_index_memo.h"

#include "common/same_file.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A file's timestamps are as coarse as the kernel's clock tick, or a second
// or two on some filesystems, so a file rewritten in place just after it was
// read could keep its size and its change time. A file remembered only once
// its change time lies this far behind the clock cannot: a later change
// stamps a later time.
const time_t kSettleSeconds = 2;

struct Entry
{
    FileVersion file;
    uint32_t before;
    uint32_t after;
};

std::mutex memoMutex;
std::vector<Entry> memo;

}  // namespace

bool FindContentIndex(const struct stat& file, uint32_t before, uint32_t* after)
{
    std::lock_guard<std::mutex> lock(memoMutex);
    const FileVersion version = VersionOf(file);
    const auto found = std::find_if(
        memo.begin(), memo.end(), [&](const Entry& entry) { return entry.file == version && entry.before == before; });
    if (found == memo.end()) return false;
    *after = found->after;
    return true;
}

void RememberContentIndex(const struct stat& file, const timespec& now, uint32_t before, uint32_t after)
{
    if (file.st_ctim.tv_sec > now.tv_sec - kSettleSeconds) return;
    std::lock_guard<std::mutex> lock(memoMutex);
    if (memo.size() == kContentIndexMemoSize) memo.erase(memo.begin());
    memo.push_back(Entry{VersionOf(file), before, after});
}
