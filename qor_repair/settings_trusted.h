// The files the kits' settings name for the kit to trust (a CA file or
// CRL, a key), as they stand: what the TLS library takes from them at every
// start. Each is judged by the settings table every start judges it by
// (settings_rules.h), for whose settings name it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/foreign_entry.h"
#include "repair_targets.h"
#include "settings_files.h"

namespace qor_repair {

// A file the settings name, and what the path leads to; one a file, once
// for each kind and user it is judged as.
struct TrustedFile
{
    std::string path;  // as the first setting that names it holds it
    struct stat st;
    // CaFile or KeyFile where root's settings name it (env_vars.xml,
    // tessik.xml), UsersCaFile or UsersKeyFile where a user's own do.
    EntryName kind;
    // Whose the file may be besides root's: the user of the settings that
    // name it; for a key root's settings name, its owner (each user's kit
    // refuses another's key at its start, root's among them once the key
    // is handed over).
    RepairUser user;
    // Each setting that names it, with its file: "KeyFilePath in
    // /etc/qor/tessik.register2.xml".
    std::vector<std::string> namedBy;
};

// Each file the kits' settings name (CertFilePath, KeyFilePath, not empty,
// an absolute path) in env_vars.xml and tessik.xml (root's, closed to
// others' writes: root's settings) and in each tessik.<user>.xml (root's or
// that user's, closed to others' writes: that user's own), each read as the
// kit reads it, with its owner's rights: a regular file at the end of a
// way no one but root can change (OpenOnClosedWay), with its status, as
// the TLS library opens it by name (a link followed). One that is not there
// is left to the kit's start, which names it. A way others could change is
// refused, its line said with what names the file there. A settings file
// the kits refuse, or that cannot be read as one, names nothing: its own
// step says why.
std::vector<TrustedFile> FindTrustedFiles(const SettingsDirectory& settings);

// Each of files judged as every start judges it, for whose settings name
// it (JudgeSettingsFile), the reads of a key too: one a group or others may
// write (a key: open), whose owner the kind takes, refused, left as it is,
// with the command that closes it (a key whole, a CA file to their writes),
// run with its owner's rights, root's for root's file at a name root's
// settings chose; root's file a user's own settings chose, and a CA file
// not root's there, refused with no command, saying to name another;
// another user's key, saying whose it is; a CA file root's settings name
// that a user owns set aside whole, for root to write anew. Each line
// names the settings that name the file.
void JudgeTrustedFiles(const SettingsDirectory& settings, const std::vector<TrustedFile>& files);

// The file of files that st describes that a setting names as certificates
// (CertFilePath: a CA file or CRL a kit hands the TLS library), or
// nullptr.
const TrustedFile* NamedCertificates(const std::vector<TrustedFile>& files, const struct stat& st);

// The settings that name file, as a line says it: "CertFilePath in
// /etc/qor/env_vars.xml names it", "… name it".
std::string NamedBy(const TrustedFile& file);

// Whether a setting names the file st describes as a key (KeyFilePath):
// JudgeTrustedFiles says what others may do with it.
bool IsNamedKey(const std::vector<TrustedFile>& files, const struct stat& st);

}  // namespace qor_repair
