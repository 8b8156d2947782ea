// The log collection's walk and packing of a deep tree against a flat one
// with as many directories and files: the walk's cost should follow the
// number of directories, not their depth. And its walk of a log directory
// of hard links, each left out, at the end of a path of 3,700 bytes against
// one at a short path: the cost of an entry should not follow the length of
// its path.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "log_collection.h"

using namespace bench;

namespace {

int OpenDirectory(int at, const char* name)
{
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(std::string("cannot open ") + name);
    return fd;
}

void MakeDirectory(int at, const std::string& name)
{
    if (mkdirat(at, name.c_str(), 0755) != 0) Fail("cannot make " + name);
}

void WriteLog(int at, const char* name)
{
    const int fd = openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, "line\n", 5) != 5 || close(fd) != 0) Fail(std::string("cannot write ") + name);
}

// levels directories "d" one in the other below top, each holding a log
// file and a directory "s" with a log file: 2 * levels directories.
void MakeDeep(const std::string& top, int levels)
{
    int fd = OpenDirectory(AT_FDCWD, top.c_str());
    for (int level = 0; level < levels; ++level) {
        MakeDirectory(fd, "s");
        const int side = OpenDirectory(fd, "s");
        WriteLog(side, "x.log");
        close(side);
        WriteLog(fd, "f.log");
        MakeDirectory(fd, "d");
        const int next = OpenDirectory(fd, "d");
        close(fd);
        fd = next;
    }
    close(fd);
}

// count directories side by side below top, each with a log file.
void MakeFlat(const std::string& top, int count)
{
    const int fd = OpenDirectory(AT_FDCWD, top.c_str());
    for (int i = 0; i < count; ++i) {
        const std::string name = "s" + std::to_string(i);
        MakeDirectory(fd, name);
        const int side = OpenDirectory(fd, name.c_str());
        WriteLog(side, "x.log");
        close(side);
    }
    close(fd);
}

// count hard links to one log file, every one left out by the walk, in
// the log directory of the profile top below directories that make its
// path about length bytes long.
void MakeLinks(const std::string& top, size_t length, int count)
{
    std::string path = top + "/log";
    int fd = OpenDirectory(AT_FDCWD, path.c_str());
    while (path.size() + 2 < length) {
        const std::string name(std::min<size_t>(250, length - path.size() - 1), 'd');
        MakeDirectory(fd, name);
        const int next = OpenDirectory(fd, name.c_str());
        close(fd);
        fd = next;
        path += "/" + name;
    }
    WriteLog(fd, "f.log");
    for (int i = 0; i < count; ++i) {
        const std::string name = "l" + std::to_string(i) + ".log";
        if (linkat(fd, "f.log", fd, name.c_str(), 0) != 0) Fail("cannot link " + name);
    }
    close(fd);
}

// Milliseconds to find the logs of the profile directory with the default
// filters: none is taken. The lines naming what is left out go nowhere: the
// table's rows are this program's standard output.
double FindNone(const std::string& profile)
{
    std::vector<CLogFile> files;
    std::fflush(stdout);
    const int output = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (output < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) Fail("cannot silence the lines");
    close(nowhere);
    const double ms = Milliseconds([&] { FindLogFilesIn(profile, 30, ".*", ".*", ".*", files); });
    std::fflush(stdout);
    if (dup2(output, STDOUT_FILENO) < 0) Fail("cannot restore the output");
    close(output);
    if (!files.empty()) Fail("found " + std::to_string(files.size()) + " files");
    return ms;
}

// Milliseconds to find and pack the logs of the profile directory. The
// filters take one path element each: the default ".*" makes the regular
// expression library give up on paths of a thousand elements.
double Collect(const std::string& profile, const std::string& archive, size_t expected)
{
    std::vector<CLogFile> files;
    const double ms = Milliseconds([&] {
        FindLogFilesIn(profile, 30, "[^/]*", "[^/]*", "[^/]*", files);
        PackLogFiles(files, archive);
    });
    if (files.size() != expected) Fail("found " + std::to_string(files.size()) + " files");
    std::filesystem::remove(archive);
    return ms;
}

// Deep against flat.
void MeasureDepth(const CRunSize& size, const std::string& root)
{
    const int levels = size.Pick(1500, 40);
    const std::string deep = root + "/deep";
    const std::string flat = root + "/flat";
    for (const std::string& profile : {deep, flat}) std::filesystem::create_directories(profile + "/log");
    MakeDeep(deep + "/log", levels);
    MakeFlat(flat + "/log", 2 * levels);

    // The first collection pays for what is loaded and set up once.
    Collect(flat, root + "/flat.zip", 2 * static_cast<size_t>(levels));
    CFigure deepMs;
    CFigure flatMs;
    for (int run = 0; run < size.runs; ++run) {
        deepMs.Add(Collect(deep, root + "/deep.zip", 2 * static_cast<size_t>(levels)));
        flatMs.Add(Collect(flat, root + "/flat.zip", 2 * static_cast<size_t>(levels)));
    }
    PrintRow("logs: collect " + std::to_string(2 * levels) + " directories down to depth " + std::to_string(levels),
             "ms", deepMs, "as many side by side", flatMs);
}

// Links at the end of a long path against as many at a short one.
void MeasurePathLength(const CRunSize& size, const std::string& root)
{
    const int links = size.Pick(2000, 20);
    const std::string longer = root + "/long";
    const std::string shorter = root + "/short";
    for (const std::string& profile : {longer, shorter}) std::filesystem::create_directories(profile + "/log");
    MakeLinks(longer, 3700, links);
    MakeLinks(shorter, 0, links);

    FindNone(shorter);
    CFigure longMs;
    CFigure shortMs;
    for (int run = 0; run < size.runs; ++run) {
        longMs.Add(FindNone(longer));
        shortMs.Add(FindNone(shorter));
    }
    PrintRow("logs: walk " + std::to_string(links) + " links left out at a 3700-byte path", "ms", longMs,
             "as many at a short path", shortMs);
}

}  // namespace

int main(int argc, char** argv)
{
    const CRunSize size = CRunSize::FromArgs(argc, argv);
    const bool depth = size.Wants("logs");
    const bool pathLength = size.Wants("log-paths");
    if (!depth && !pathLength) return 0;
    char made[] = "/tmp/qor-bench-logs-XXXXXX";
    if (mkdtemp(made) == nullptr) Fail("mkdtemp");
    const std::string root = made;
    if (depth) MeasureDepth(size, root);
    if (pathLength) MeasurePathLength(size, root);
    std::filesystem::remove_all(root);
    return 0;
}
