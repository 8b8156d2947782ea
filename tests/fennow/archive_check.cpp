/*
 * Sets file times, names the archive of a local day and reads zip files back, so that tests can
 * compare real files with what they expect. The two name functions share one format, as the user
 * form is cut from the plain one. A zip is read by a python3 child process whose text output comes
 * back through a pipe and is parsed here.
 */
#include "archive_check.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fennow_test {

bool SetModifyTime(const std::string& path, time_t when)
{
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    return utimes(path.c_str(), times) == 0;
}

time_t LocalMidnight(time_t when)
{
    struct tm day = {};
    localtime_r(&when, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    // -1 makes mktime work out daylight saving for midnight itself; the flag from localtime_r
    // belongs to when and may differ on a day the clocks change.
    day.tm_isdst = -1;
    return mktime(&day);
}

std::string DayArchiveName(time_t when)
{
    struct tm day = {};
    localtime_r(&when, &day);
    char name[32];
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 has 124 and 2, which gives
    // 240305.zip.
    std::snprintf(name, sizeof name, "%02d%02d%02d.zip", day.tm_year % 100, day.tm_mon + 1, day.tm_mday);
    return name;
}

std::string UserArchiveName(time_t when, const std::string& user)
{
    const std::string plain = DayArchiveName(when);
    // Drops the four characters of ".zip" first: 240305.zip with user ann becomes 240305.ann.zip.
    return plain.substr(0, plain.size() - 4) + "." + user + ".zip";
}

namespace {

// One line "OK" or "BAD", then one line per entry: name, a blank, content in hex.
const char* const kReader =
    "import sys, zipfile\n"
    "try:\n"
    "    z = zipfile.ZipFile(sys.argv[1])\n"
    "    print('BAD' if z.testzip() else 'OK')\n"
    "    for i in z.infolist(): print(i.filename, z.read(i).hex())\n"
    "except Exception:\n"
    "    print('BAD')\n";

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

}  // namespace

CZipContent ReadZip(const std::string& path)
{
    CZipContent content;
    int fds[2];
    if (pipe(fds) != 0) return content;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execlp("python3", "python3", "-c", kReader, path.c_str(), static_cast<char*>(nullptr));
        // Reached only when python3 could not be started. The output then stays empty and readable
        // stays false.
        _exit(127);
    }
    // The parent must give up its own write end, or read would never see the end of the output.
    close(fds[1]);
    std::string output;
    char block[4096];
    ssize_t got;
    while ((got = read(fds[0], block, sizeof block)) > 0) output.append(block, static_cast<size_t>(got));
    close(fds[0]);
    // Waits only after the output is drained: a child blocked on a full pipe would never exit.
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);

    size_t start = 0;
    bool first = true;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (first) {
            content.readable = line == "OK";
            first = false;
            continue;
        }
        const size_t blank = line.find(' ');
        content.entries.emplace_back(line.substr(0, blank),
                                     blank == std::string::npos ? "" : FromHex(line.substr(blank + 1)));
    }
    return content;
}

std::vector<std::string> ListDirectory(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace fennow_test
