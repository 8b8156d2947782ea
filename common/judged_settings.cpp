/*
 * Opens a settings file, has its owner and mode judged, and reads it through the descriptor that
 * was judged, so a file swapped in at the path meanwhile is not what gets read. ReadSettingsText
 * joins the two steps: only an Opened result from OpenJudgedSettings goes on to
 * ReadJudgedSettings. Failures come back as a result value with a line for the user.
 */
#include "common/judged_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/printable_name.h"
#include "common/system_text.h"

namespace {

std::string NotOpened(EntryName kind, const std::string& path, const std::string& why)
{
    return EntryKindText(kind) + " " + PrintableName(path) + " не открыт (" + why + ")";
}

}  // namespace

SettingsFound OpenJudgedSettings(const std::string& path, EntryName kind, KitEntry* entry, std::string* line)
{
    std::string problem;
    if (!OpenKitEntryAt(path, kind, O_RDONLY, 0, entry, &problem)) {
        // Saved at once, because building the line below may change errno; it is put back before
        // returning.
        const int error = errno;
        if (error == ENOENT) return SettingsFound::Missing;
        *line = NotOpened(kind, path, problem.empty() ? ErrnoText(error) : problem);
        errno = error;
        return SettingsFound::Unopened;
    }
    // Tested before the descriptor, so a refused entry is never reported as opened, whether or not
    // it has one.
    if (entry->action == EntryAction::Refuse) {
        // Named as it is: a command for a link to it would leave it as it
        // is.
        char* real = realpath(path.c_str(), nullptr);
        *line = EntryLine(kind, real != nullptr ? real : path, entry->st, "");
        free(real);
        return SettingsFound::Refused;
    }
    if (entry->fd >= 0) return SettingsFound::Opened;
    *line = NotOpened(kind, path, EntryProblem(entry->st, S_IFREG));
    // Set after the line is built, so that nothing done for the text can overwrite it.
    errno = S_ISDIR(entry->st.st_mode) ? EISDIR : EINVAL;
    return SettingsFound::Unopened;
}

bool ReadJudgedSettings(int fd, std::string* text)
{
    text->clear();
    // Reading starts at byte 0 wherever the offset stood; a descriptor that cannot seek fails
    // here.
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        text->append(buffer, static_cast<size_t>(got));
        // Checked after each append, so exactly 1048576 bytes still pass and one more fails, with
        // the text at most one buffer over the limit.
        if (text->size() > kJudgedSettingsLimit) {
            errno = EFBIG;
            return false;
        }
    }
}

SettingsFound ReadSettingsText(const std::string& path, EntryName kind, std::string* text, std::string* line)
{
    text->clear();
    KitEntry entry;
    const SettingsFound found = OpenJudgedSettings(path, kind, &entry, line);
    if (found != SettingsFound::Opened) return found;
    if (ReadJudgedSettings(entry.fd, text)) return found;
    const int error = errno;
    *line = NotOpened(kind, path,
                      error == EFBIG ? "больше " + std::to_string(kJudgedSettingsLimit) + " байт" : ErrnoText(error));
    // Drops the part read before the failure, so a caller never sees half a file.
    text->clear();
    return SettingsFound::Unopened;
}
