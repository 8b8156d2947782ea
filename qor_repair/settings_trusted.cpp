#include "settings_trusted.h"

#include <fcntl.h>

#include <cerrno>

#include "common/repair_command.h"
#include "entry_aside.h"
#include "profile_walk.h"
#include "repair_lines.h"
#include "settings_commands.h"
#include "settings_files.h"

namespace qor_repair {

std::vector<TrustedFile> FindTrustedFiles(const std::vector<TrustedName>& names)
{
    std::vector<TrustedFile> files;
    for (const auto& [setting, path] : names) {
        const size_t slash = path.rfind('/');
        if (path.empty() || path[0] != '/' || slash + 1 == path.size()) continue;
        try {
            const HeldFd directory(OpenOnClosedWay(slash == 0 ? "/" : path.substr(0, slash), true));
            TrustedFile file{setting, path, {}};
            // As the TLS library opens it: by name, a link followed.
            if (fstatat(directory.Get(), path.substr(slash + 1).c_str(), &file.st, 0) != 0) {
                if (errno == ENOENT) continue;
                ThrowErrno(path);
            }
            if (S_ISREG(file.st.st_mode)) files.push_back(std::move(file));
        } catch (const Refused& refusal) {
            // A way to nothing: what is not there is the kit's start's to
            // name.
            struct stat found;
            if (stat(path.c_str(), &found) != 0 && errno == ENOENT) continue;
            Refuse(std::string(refusal.what()) + ": " + setting + " names " + RepairWord(path) +
                   " there, which the kit trusts at every start: no one but root may change the way to it");
        } catch (const SystemFailure& failure) {
            Refuse(std::string(failure.what()) + ": " + setting + " names it, which the kit trusts at every start");
        }
    }
    return files;
}

void RefuseWritableTrusted(const std::vector<TrustedFile>& files)
{
    for (const TrustedFile& file : files) {
        // A CA file another user owns is refused as theirs
        // (RefuseForeignSettings), with the chown that makes it root's.
        if ((file.st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (file.setting == "CertFilePath" && file.st.st_uid != 0))
            continue;
        EachRefusedAlone([&] {
            // A key is a secret, closed whole; certificates stay readable.
            const bool certificates = file.setting == "CertFilePath";
            Refuse(RepairWord(file.path) + " (" + Described(file.st) + "): " + file.setting +
                       " names it, which the kit trusts at every start, and group or others may write it: any of " +
                       "them could put a CA or key of their own there: left as it is; root reads it, closes it to " +
                       (certificates ? "their writes" : "group and others") + ", then runs the move again",
                   (certificates ? "chmod go-w " : "chmod go= ") + CommandWord(file.path), ": ");
        });
    }
}

const TrustedFile* NamedCertificates(const std::vector<TrustedFile>& files, const struct stat& st)
{
    for (const TrustedFile& file : files)
        if (file.setting == "CertFilePath" && file.st.st_dev == st.st_dev && file.st.st_ino == st.st_ino) return &file;
    return nullptr;
}

}  // namespace qor_repair
