// The files the TLS set-up trusts: the terminal's key file and the CA file
// the centre's certificate is checked against. Each is opened once through
// the door, and what was opened is judged and read: nothing put at its name
// after the judging is read, and the TLS library never looks the name up.
#pragma once

#include <openssl/x509_vfy.h>

#include <string>

#include "common/kit_entry.h"

namespace sslpp {

// Opens the file at path for reading through the door as a file of kind
// (EntryName::KeyFile or UsersKeyFile, or EntryName::CaFile or UsersCaFile
// for the CA file a setting names, root's alone as a kit trusts it: a link
// at its name followed as the walk follows one, and what it leads to
// judged; whether root's settings or the user's own chose it decides the
// refusal's command, settings_rules.h): true with
// entry->fd open on it. False when the door refuses it, *refusal then its
// line (EntryLine: the file as it is, a link resolved, its owner and mode,
// and the command that puts it right: another user's, or one that group or
// others may write); or when it was not opened, *why then the system's
// reason, or what stands there instead of a regular file.
bool OpenTrustedFile(const std::string& path, EntryName kind, KitEntry* entry, std::string* refusal, std::string* why);

// Adds the certificates and CRLs of the PEM file at path, opened as
// OpenTrustedFile opens it and read from that descriptor, to store; text
// around the PEM blocks is let be, as the TLS library's own reading of a CA
// file lets it be. False, with *cause the first cause as a site reads it,
// when the door refuses the file (its line), it was not opened ("Файл
// сертификатов CA … не открыт (…)"), a PEM block in it does not read, or it
// holds neither certificate nor CRL.
// kind: EntryName::CaFile or UsersCaFile for the one a setting names,
// KeyFile for the chain the kit wrote from the user's own key file.
bool AddCaFile(X509_STORE* store, const std::string& path, std::string* cause, EntryName kind = EntryName::CaFile);

// Judges the CA file a setting names at path, of kind (CaFile or
// UsersCaFile), as AddCaFile would open it, where the kit trusts another in
// its place (the key file's own chain): whoever may write it could still
// steer every kit that reads it. False, *cause the door's line, when the
// door refuses it; true otherwise (one that is not there is read by no
// one).
bool JudgeCaFile(const std::string& path, EntryName kind, std::string* cause);

}  // namespace sslpp
