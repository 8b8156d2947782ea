#include "readable_settings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/repair_command.h"
#include "as_writer.h"
#include "entry_aside.h"
#include "held_secrets.h"
#include "key_files.h"
#include "repair_lines.h"
#include "settings_commands.h"

namespace qor_repair {

namespace {

// HeldSecrets of the file at name (st), holding data, read with the rights
// of its owner.
std::vector<std::string> HeldAsWriter(const struct stat& st, const std::string& name, const std::string& data,
                                      const std::vector<SitePassword>& passwords)
{
    return WordsAsWriter(WriterOf(st), [&] { return HeldSecrets(name, data, ReadingOf(name), passwords); });
}

void CloseToolSettingsFile(const SettingsDirectory& settings, const std::vector<SitePassword>& passwords,
                           const std::string& name, const struct stat& st)
{
    const std::string path = settings.path + "/" + name;
    const mode_t mode = st.st_mode & 07777;
    if ((mode & 077) == 0) return;
    HeldFd fd;
    std::vector<std::string> held;
    try {
        fd = HeldFd(OpenSettingsFile(settings, name, st));
        held = HeldAsWriter(st, name, ReadSettingsFile(fd.Get(), path), passwords);
    } catch (const Refused& refusal) {
        const std::string command = CloseCommand(settings, name, st);
        Refuse(RepairWord(path) + " (" + Described(st) + "): " + refusal.what() +
                   ", not read: it may hold a password group or others may read; " + CloseWords(st) +
                   ", then run the move again",
               command, ": ");
        return;
    }
    if (held.empty()) return;
    if (st.st_nlink != 1) {
        const std::string command = CloseCommand(settings, name, st);
        Refuse(RepairWord(path) + " (" + Described(st) + ") holds values the kit never shows (" + Joined(held, "; ") +
                   ") and has " + std::to_string(st.st_nlink) +
                   " names: a hard link may be another's name for it: not changed; " + CloseWords(st),
               command, ": ");
        return;
    }
    if (fchmod(fd.Get(), mode & 0700) != 0) ThrowErrno(path);
    char closed[8];
    std::snprintf(closed, sizeof closed, "0%o", static_cast<unsigned>(mode & 0700));
    Say(RepairWord(path) + " (" + Described(st) + ") holds values the kit never shows (" + Joined(held, "; ") +
        "): now " + closed);
}

// Whether the file at name is one the check of readable files passes by:
// what the move itself judges as the kit's settings (env_vars.xml, tessik's).
bool PassedBy(const std::string& name)
{
    return name == kEnvVars || IsToolSettingsName(name);
}

// What the file at name, holding data, holds for others to read, as the
// reading with its owner's rights says it: "public" for certificates alone,
// for a file every kit reads (a .conf or .logconf) that holds no value the
// kit never shows, or for a CA file a setting names whose blocks are
// certificates and revocation lists holding none; else "closed" and those
// values (HeldSecrets, read as reading reads it).
std::vector<std::string> Judged(const std::string& name, const std::string& data, SettingsReading reading,
                                const std::vector<SitePassword>& passwords)
{
    const KeyMaterial material = ReadKeyMaterial(data);
    if (material.certificatesAlone) return {"public"};
    std::vector<std::string> judged = HeldSecrets(name, data, reading, passwords);
    const bool read =
        reading == SettingsReading::Certificates ? material.certificateBlocks : reading != SettingsReading::Other;
    if (read && judged.empty()) return {"public"};
    judged.insert(judged.begin(), "closed");
    return judged;
}

void RefuseIfReadable(const SettingsDirectory& settings, const std::vector<SitePassword>& passwords,
                      const std::vector<TrustedFile>& trusted, const std::string& name)
{
    struct stat st;
    if (!LstatAt(settings.fd, name, &st)) throw SystemFailure(ENOENT, settings.path + "/" + name);
    const std::string path = settings.path + "/" + name;
    if (S_ISDIR(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Not walked: what lies below is closed with it.
        Refuse(RepairWord(path) + " (" + Described(st) +
                   "): a directory group or others may open in the settings directory, " +
                   "which the move does not walk: no program of the kit reads it; to close it, then run the move " +
                   "again",
               "chmod go= " + CommandWord(path), ": ");
        return;
    }
    // A key a setting names is judged as every start judges it, its line
    // naming those settings (JudgeTrustedFiles).
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRGRP | S_IROTH)) == 0 || IsNamedKey(trusted, st)) return;
    // Every register user's kit reads such a file, or the CA file its
    // settings name: closing it would stop them; what it must not hold is
    // taken out of it instead.
    const TrustedFile* named = NamedCertificates(trusted, st);
    const SettingsReading reading = named != nullptr ? SettingsReading::Certificates : ReadingOf(name);
    std::string advice;
    std::string command;
    if (named != nullptr) {
        advice = NamedBy(*named) + " for the kit to trust: take them out of it, then run the move again";
    } else if (reading != SettingsReading::Other) {
        advice = "every register user's kit reads it: take them out of it, then run the move again";
    } else if (st.st_nlink != 1) {
        const OtherNamesAdvice others = OtherNames(path, st);
        advice = "it " + others.said;
        command = others.command;
    } else {
        advice = "no program of the kit reads it; to close it, then run the move again";
        command = "chmod go= " + CommandWord(path);
    }
    std::vector<std::string> judged;
    try {
        const HeldFd fd(OpenSettingsFile(settings, name, st));
        const std::string data = ReadSettingsFile(fd.Get(), path);
        judged = WordsAsWriter(WriterOf(st), [&] { return Judged(name, data, reading, passwords); });
    } catch (const Refused& refusal) {
        Refuse(RepairWord(path) + " (" + Described(st) + "): " + refusal.what() +
                   ", not read: it may hold values the kit never shows, which group or others may read: " + advice,
               command, ": ");
        return;
    }
    if (!judged.empty() && judged[0] == "public") return;
    const std::vector<std::string> held(judged.begin() + (judged.empty() ? 0 : 1), judged.end());
    if (!held.empty())
        Refuse(RepairWord(path) + " (" + Described(st) +
                   ") holds values the kit never shows, which group or others may read (" + Joined(held, "; ") +
                   "): " + advice,
               command, ": ");
    else
        Refuse(RepairWord(path) + " (" + Described(st) +
                   "): group or others may read it, and it holds more than certificates " +
                   (named != nullptr ? "(no certificate or revocation list the TLS library reads)"
                                     : "(what else a file the kit does not read as its settings holds may be a key " +
                                           std::string("or a password)")) +
                   ": " + advice,
               command, ": ");
}

}  // namespace

void CloseToolSettings(const SettingsDirectory& settings, const std::vector<SitePassword>& passwords)
{
    ForEachSettingsFile(settings, IsToolSettingsName, [&](const std::string& name, const struct stat& st) {
        CloseToolSettingsFile(settings, passwords, name, st);
    });
}

void RefuseReadableSecrets(const SettingsDirectory& settings, const std::vector<SitePassword>& passwords,
                           const std::vector<TrustedFile>& trusted)
{
    for (const std::string& name : SortedNames(settings.fd, settings.path))
        if (!PassedBy(name)) EachRefusedAlone([&] { RefuseIfReadable(settings, passwords, trusted, name); });
}

}  // namespace qor_repair
