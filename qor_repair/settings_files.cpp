#include "settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include "as_writer.h"
#include "common/repair_command.h"
#include "common/write_all.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

const char kEnvVars[] = "env_vars.xml";

namespace {

// Settings files are small: a larger one is refused, not read.
constexpr size_t kSettingsFileLimit = size_t{1} << 20;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether name is some start of no line break, then one of endings: a name
// of that kind as a pattern of one line reads it.
bool OneLineEndingIn(const std::string& name, std::initializer_list<const char*> endings)
{
    if (name.find('\n') != std::string::npos) return false;
    for (const char* ending : endings)
        if (EndsWith(name, ending)) return true;
    return false;
}

// A new file at name (none may stand there), of uid's and gid's, mode,
// holding data, flushed: made 0600 and root's, and given its owner and mode
// only once written. SystemFailure (EEXIST when name is taken) otherwise,
// with nothing left at name.
void WriteNew(const SettingsDirectory& settings, const std::string& name, const std::string& data, uid_t uid, gid_t gid,
              mode_t mode)
{
    const std::string path = settings.path + "/" + name;
    const HeldFd fd(openat(settings.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) ThrowErrno(path);
    int error = WriteAll(fd.Get(), data);
    if (error == 0 && (fsync(fd.Get()) != 0 || fchown(fd.Get(), uid, gid) != 0 || fchmod(fd.Get(), mode) != 0))
        error = errno;
    if (error == 0) return;
    unlinkat(settings.fd, name.c_str(), 0);
    throw SystemFailure(error, path);
}

}  // namespace

bool IsLogconfName(const std::string& name)
{
    return name.size() > 8 && name[0] != '.' && OneLineEndingIn(name.substr(1), {".logconf"});
}

bool IsToolSettingsName(const std::string& name)
{
    if (name == "tessik.xml") return true;
    const std::string start = "tessik.";
    return name.size() > start.size() + 4 && name.compare(0, start.size(), start) == 0 &&
           OneLineEndingIn(name.substr(start.size()), {".xml"});
}

SettingsReading ReadingOf(const std::string& name)
{
    if (OneLineEndingIn(name, {".logconf"})) return SettingsReading::LogSettings;
    if (OneLineEndingIn(name, {".conf"})) return SettingsReading::ConfigLines;
    return SettingsReading::Other;
}

void EachRefusedAlone(const std::function<void()>& each)
{
    try {
        each();
    } catch (const Refused& refusal) {
        Refuse(refusal, "");
    } catch (const SystemFailure& failure) {
        Refuse(std::string(failure.what()) + ": put that right, then run the move again");
    }
}

void ForEachSettingsFile(const SettingsDirectory& settings, const std::function<bool(const std::string&)>& matches,
                         const std::function<void(const std::string&, const struct stat&)>& each)
{
    for (const std::string& name : SortedNames(settings.fd, settings.path)) {
        if (!matches(name)) continue;
        EachRefusedAlone([&] {
            struct stat st;
            if (!LstatAt(settings.fd, name, &st)) throw SystemFailure(ENOENT, settings.path + "/" + name);
            if (S_ISREG(st.st_mode))
                each(name, st);
            else
                Say("left as it is: " + RepairWord(settings.path + "/" + name) + " (" + Described(st) +
                    "): not a regular file, not followed");
        });
    }
}

int OpenSettingsFile(const SettingsDirectory& settings, const std::string& name, const struct stat& st)
{
    try {
        return OpenJudged(settings.fd, name, st, kFileFlags, settings.path + "/" + name);
    } catch (const SystemFailure& failure) {
        // A lease on it refuses the open, its holder never told to let go:
        // that file is not read, and the move goes on.
        throw Refused(failure.Why());
    }
}

std::string ReadSettingsFile(int fd, const std::string& path)
{
    std::string data;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowErrno(path);
        if (got == 0) return data;
        if (data.size() + static_cast<size_t>(got) > kSettingsFileLimit)
            throw Refused("larger than " + std::to_string(kSettingsFileLimit) + " bytes");
        data.append(chunk, static_cast<size_t>(got));
    }
}

std::vector<std::string> SettingsWordsAsWriter(const SettingsDirectory& settings, const std::string& name,
                                               const struct stat& st,
                                               const std::function<std::vector<std::string>(const std::string&)>& read)
{
    const HeldFd fd(OpenSettingsFile(settings, name, st));
    const std::string data = ReadSettingsFile(fd.Get(), settings.path + "/" + name);
    return WordsAsWriter(WriterOf(st), [&] { return read(data); });
}

void ReplaceSettingsFile(const SettingsDirectory& settings, const std::string& name, const std::string& data, uid_t uid,
                         gid_t gid, mode_t mode)
{
    const std::string temporary = "." + name + "." + Letters(8);
    WriteNew(settings, temporary, data, uid, gid, mode);
    if (renameat(settings.fd, temporary.c_str(), settings.fd, name.c_str()) != 0)
        ThrowErrno(settings.path + "/" + temporary);
    if (fsync(settings.fd) != 0) ThrowErrno(settings.path);
}

void RewriteSettingsFile(const SettingsDirectory& settings, const std::string& name, const std::string& data,
                         const struct stat& st)
{
    ReplaceSettingsFile(settings, name, data, st.st_uid, st.st_gid, st.st_mode & 07777);
}

std::string KeepCopy(const SettingsDirectory& settings, const std::string& name, const std::string& data)
{
    for (;;) {
        const std::string copy = FreeName(settings.fd, name + ".older-" + settings.stamp);
        try {
            WriteNew(settings, copy, data, 0, 0, 0600);
            return settings.path + "/" + copy;
        } catch (const SystemFailure& failure) {
            // Taken since it was found free: another free name is sought.
            if (failure.Code() != EEXIST) throw;
        }
    }
}

}  // namespace qor_repair
