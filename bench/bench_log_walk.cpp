// The log collection's walk and packing of a deep tree against a flat one
// with as many directories and files: the walk's cost should follow the
// number of directories, not their depth.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv)
{
    const CRunSize size = CRunSize::FromArgs(argc, argv);
    if (!size.Wants("logs")) return 0;
    const int levels = size.Pick(1500, 40);
    char made[] = "/tmp/qor-bench-logs-XXXXXX";
    if (mkdtemp(made) == nullptr) Fail("mkdtemp");
    const std::string root = made;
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
    std::filesystem::remove_all(root);
    PrintRow("logs: collect " + std::to_string(2 * levels) + " directories down to depth " + std::to_string(levels),
             "ms", deepMs, "as many side by side", flatMs);
    return 0;
}
