#include "KeptLogs.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "test_paths.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

// What scripts/scan-secrets.sh reads: log files (rolled ones too), archives
// (half-written ones too), and anything in a log folder.
bool IsLogOutput(const fs::path& relative)
{
    const std::string name = relative.filename().string();
    if (name.find(".log") != std::string::npos || name.find(".zip") != std::string::npos) return true;
    for (const fs::path& part : relative.parent_path())
        if (part == "log" || part == "logs") return true;
    return false;
}

}  // namespace

void KeepLogLine(int level, const std::string& logger, const std::string& text)
{
    static std::mutex mutex;
    static int fd = -1;
    std::lock_guard<std::mutex> lock(mutex);
    if (fd < 0) {
        std::error_code ignored;
        fs::create_directories(QOR_TEST_LOG_DIR, ignored);
        const std::string path = std::string(QOR_TEST_LOG_DIR) + "/" + program_invocation_short_name + "-" +
                                 std::to_string(getpid()) + ".log";
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
    }
    const std::string line = std::to_string(level) + " " + logger + ": " + text + "\n";
    if (write(fd, line.data(), line.size()) < 0) return;  // a lost line only weakens the scan
}

void KeepLogFiles(const std::string& directory)
{
    std::error_code error;
    const fs::path kept = fs::path(QOR_TEST_LOG_DIR) / "kept" / fs::path(directory).filename();
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        // By name only: a link on the way may lead nowhere, or round in a loop.
        const fs::path relative = it->path().lexically_relative(directory);
        if (!fs::is_regular_file(it->symlink_status()) || !IsLogOutput(relative)) continue;
        // An empty file holds no secret: the tests that fill a directory to
        // its name bound leave tens of thousands of them.
        std::error_code size_error;
        if (fs::file_size(it->path(), size_error) == 0 || size_error) continue;
        const fs::path target = kept / relative;
        std::error_code ignored;
        fs::create_directories(target.parent_path(), ignored);
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ignored);
    }
}

}  // namespace test_support
