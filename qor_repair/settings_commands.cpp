/*
 * Writes, as text, the commands root is to paste, and runs none of them. Paths go through
 * CommandWord, so a name it cannot write ends in Refused instead of a command.
 */
#include "settings_commands.h"

#include <fcntl.h>

#include "common/foreign_entry.h"
#include "common/repair_command.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

std::string CommandWord(const std::string& text)
{
    const std::string word = ShellWord(text);
    if (word.empty())
        throw Refused(RepairWord(text) +
                      ": its name ends in a newline, which no command can name; rename it, then run the move again");
    return word;
}

OtherNamesAdvice OtherNames(const std::string& path, const struct stat& st)
{
    // The link count includes path itself: 3 links give "2 other names". The search stays on the
    // file's own mount, as an inode number means nothing on another filesystem.
    return {"has " + std::to_string(st.st_nlink - 1) +
                " other names, which keep its text: not changed through them; root finds them, then removes each or "
                "makes it 0600, then runs the move again",
            "find \"$(stat -c %m " + CommandWord(path) + ")\" -xdev -inum " + std::to_string(st.st_ino)};
}

std::string SetAsideCommand(const SettingsDirectory& settings, const std::string& name)
{
    const std::string aside = FreeName(settings.fd, name + ".older-" + settings.stamp);
    const std::string entry = CommandWord(settings.path + "/" + name);
    // The old name goes only if the link was made; should the free name be taken meanwhile, ln
    // fails and nothing is lost.
    return "ln -T " + entry + " " + CommandWord(settings.path + "/" + aside) + " && unlink " + entry;
}

std::string CloseWords(const struct stat& st)
{
    // Must split on the same test as CloseCommand, or the words would describe the other command.
    return st.st_nlink == 1 ? "to close it" : "to set it aside whole, then write it anew, 0600";
}

std::string CloseCommand(const SettingsDirectory& settings, const std::string& name, const struct stat& st)
{
    // Clears group's and others' bits and keeps the owner's: 0644 becomes 0600.
    if (st.st_nlink == 1) return "chmod go= " + CommandWord(settings.path + "/" + name);
    return SetAsideCommand(settings, name);
}

}  // namespace qor_repair
