// The files of the settings directory the move works in: which names are
// what, read whole up to a limit, written anew under a name of their own and
// renamed into place, and kept as they were for root.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qor_repair {

// The settings directory the move works in: open on fd (root's, that group
// and others cannot write), at path; every copy it keeps carries stamp.
struct SettingsDirectory
{
    int fd;
    std::string path;
    std::string stamp;
};

// What every register user's kit reads.
extern const char kEnvVars[];

// A .logconf of the kit's (not a hidden one).
bool IsLogconfName(const std::string& name);

// tessik's settings: tessik.xml, or tessik.<anything>.xml.
bool IsToolSettingsName(const std::string& name);

// How the kit reads a file of the settings directory: by its name, a
// .logconf as log4cplus reads its properties, a .conf as the kit reads the
// profile's VAR (ReadConfigLine), anything else as no program of it reads
// it, or as its own reader of env_vars.xml and tessik's settings; a CA file
// or CRL a setting names as the TLS library reads one, its PEM blocks alone.
enum class SettingsReading
{
    LogSettings,
    ConfigLines,
    Certificates,
    Other,
};
SettingsReading ReadingOf(const std::string& name);

// each run: a refusal (Refused) or a failure (SystemFailure) in it said as
// its own line, and the move goes on: one file's refusal or failure stops no
// other's.
void EachRefusedAlone(const std::function<void()>& each);

// Each regular file of the directory whose name matches accepts, in the
// order of their names, given to each with its status (EachRefusedAlone);
// anything else at such a name said as left, as it is not followed.
void ForEachSettingsFile(const SettingsDirectory& settings, const std::function<bool(const std::string&)>& matches,
                         const std::function<void(const std::string&, const struct stat&)>& each);

// The file at name, which st describes, opened to be read (no link
// followed, a FIFO never waited on, nor a lease's holder): Refused, saying
// why, when it cannot be.
int OpenSettingsFile(const SettingsDirectory& settings, const std::string& name, const struct stat& st);

// All the file open on fd (at path) holds: Refused ("larger than N bytes")
// past the limit of a settings file.
std::string ReadSettingsFile(int fd, const std::string& path);

// What read gives of the text of the file at name (st), read as the kit
// reads it (OpenSettingsFile, ReadSettingsFile) and handed to read in a
// process with the rights of its writer (WordsAsWriter): Refused where it
// cannot be read.
std::vector<std::string> SettingsWordsAsWriter(const SettingsDirectory& settings, const std::string& name,
                                               const struct stat& st,
                                               const std::function<std::vector<std::string>(const std::string&)>& read);

// The file at name replaced whole by a new one of uid's and gid's, mode,
// holding data: written under a name of its own, flushed, then renamed over
// it. Never readable by others but for what data holds.
void ReplaceSettingsFile(const SettingsDirectory& settings, const std::string& name, const std::string& data, uid_t uid,
                         gid_t gid, mode_t mode);

// The file at name, whose status was st, replaced as ReplaceSettingsFile
// does by one holding data that keeps its owner, group and mode: the users
// who read it read the new one.
void RewriteSettingsFile(const SettingsDirectory& settings, const std::string& name, const std::string& data,
                         const struct stat& st);

// data, the text of the file at name as it was, kept for root alone at a
// free name beside it: its path.
std::string KeepCopy(const SettingsDirectory& settings, const std::string& name, const std::string& data);

}  // namespace qor_repair
