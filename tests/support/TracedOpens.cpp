/*
 * Supplies the strace words to start a program with, then sorts the successful openat calls in the
 * trace files into looks, permitted opens and the rest. Looks go into the caller's judged set,
 * which later opens are checked against, so the order of lines within a trace matters.
 */
#include "TracedOpens.h"

#include <filesystem>
#include <regex>
#include <sstream>

#include "TempDir.h"

namespace test_support {

std::vector<std::string> TraceOpensWords(const std::string& directory)
{
    return {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0",
            "strace",       "-ff",
            "-y",           "-qq",
            "-e",           "signal=none",
            "-e",           "trace=open,openat",
            "-o",           directory + "/trace"};
}

std::vector<std::string> OpenedUnjudged(const std::string& traces, const std::string& directory,
                                        std::set<std::string>* judged)
{
    // Groups: the directory argument, the name passed, the flags, and the path -y shows for the
    // returned descriptor. A failed call returns -1 without such a path and does not match.
    const std::regex call(R"re(openat\((AT_FDCWD|\d+<[^>]*>), "([^"]*)", ([A-Z_|]+)[^=]*= \d+<([^>]*)>)re");
    std::vector<std::string> unjudged;
    // Each thread's calls in a file of its own, so none is cut in two by
    // another's; a thread's looks come before its reads.
    std::string text;
    for (const auto& file : std::filesystem::directory_iterator(traces))
        if (file.path().filename().string().compare(0, 6, "trace.") == 0) text += ReadFile(file.path());
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, call)) continue;
        const std::string opened = match[4];
        const std::string flags = match[3];
        // Judged by the path really opened, not the name passed. With directory "/d", "/d/a.xml"
        // is kept, while "/d/sub/a.xml" and "/e/a.xml" are passed over.
        if (opened.compare(0, directory.size() + 1, directory + "/") != 0 ||
            opened.find('/', directory.size() + 1) != std::string::npos ||
            flags.find("O_DIRECTORY") != std::string::npos)
            continue;
        const bool byDescriptor = match[1] != "AT_FDCWD";
        const bool throughLook = std::string(match[2]).compare(0, 14, "/proc/self/fd/") == 0;
        if (byDescriptor && flags.find("O_PATH") != std::string::npos)
            judged->insert(opened);
        else if (!(byDescriptor && flags.find("O_EXCL") != std::string::npos) &&
                 !((byDescriptor || throughLook) && judged->count(opened) > 0))
            unjudged.push_back(line);
    }
    return unjudged;
}

}  // namespace test_support
