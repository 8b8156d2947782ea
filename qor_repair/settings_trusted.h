// The files root's settings name for the kit to trust (a CA file or CRL, a
// key), as they stand: what the TLS library takes from them at every start.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "settings_site.h"

namespace qor_repair {

// A file the settings name: the setting, the path it holds, and what the
// path leads to.
struct TrustedFile
{
    std::string setting;
    std::string path;
    struct stat st;
};

// Each of names whose path is absolute, in a directory on a way no one but
// root can change (OpenOnClosedWay), as the TLS library opens it by name (a
// link followed): a regular file, with its status. One that is not there is
// left to the kit's start, which names it. A way others could change is
// refused, its line said with what the setting names there.
std::vector<TrustedFile> FindTrustedFiles(const std::vector<TrustedName>& names);

// Each of files group or others may write refused, left as it is: any of
// them could put a CA or key of their own there for the kit to trust. The
// command closes it to their writes, as root does once it has read it.
void RefuseWritableTrusted(const std::vector<TrustedFile>& files);

// The file of files that st describes that a setting names as certificates
// (CertFilePath: a CA file or CRL every kit hands the TLS library), or
// nullptr.
const TrustedFile* NamedCertificates(const std::vector<TrustedFile>& files, const struct stat& st);

}  // namespace qor_repair
