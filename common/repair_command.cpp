#include "common/repair_command.h"

#include <unistd.h>

#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/roots_way.h"
#include "common/user_name.h"
#include "qor_paths.h"

namespace {

// A letter or digit of ASCII, whatever the locale.
bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsPlain(char c)
{
    return IsLetterOrDigit(c) || std::string("/._-+,:@%=").find(c) != std::string::npos;
}

// path without its trailing slashes ("/" stays).
std::string Trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The directory levels above path, and the names below it, "/" between.
std::string Above(const std::string& path, int levels, std::string* below)
{
    std::string at = Trimmed(path);
    for (int level = 0; level < levels; ++level) {
        const std::string name = at.substr(DirectoryOf(at) == "/" ? 1 : DirectoryOf(at).size() + 1);
        *below = below->empty() ? name : name + "/" + *below;
        at = DirectoryOf(at);
    }
    return at;
}

std::string Run(const std::string& root, const std::string& target)
{
    return RepairWord(QOR_REPAIR_PROGRAM) + " " + RepairWord(root) + " " + RepairWord(target);
}

}  // namespace

std::string RepairWord(const std::string& text)
{
    // A plain word ends in a letter, a digit or "/": a sentence's full stop,
    // or a trim of one, never takes its last byte unseen.
    bool plain = !text.empty() && text[0] != '-' && (IsLetterOrDigit(text.back()) || text.back() == '/');
    for (const char c : text) plain = plain && IsPlain(c);
    // A plain word still holding a command's lead ("run:") is written out.
    if (plain && PrintableName(text) == text) return text;
    std::string quoted = "'";
    for (const char c : PrintableName(text)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string RepairRun(const std::string& terminal)
{
    std::string below;
    const std::string root = Above(terminal, 3, &below);
    return Run(root, EffectiveUserName() + "=" + below);
}

std::string RepairRunForUserLog(const std::string& userLog)
{
    std::string below;
    const std::string root = Above(userLog, 2, &below);
    return Run(root, EffectiveUserName());
}

std::string AdviceToRun(const std::string& command)
{
    return command.empty() ? command : "чтобы исправить, выполните: " + command;
}

std::string CommandOnPath(const std::string& command, const std::string& path, uid_t owner)
{
    if (owner != 0) return RepairWord(QOR_REPAIR_PROGRAM) + " --as " + RepairWord(UserName(owner)) + " " + command;
    return IsOnRootsWay(path) ? command : "";
}

std::string AdviceToRunOn(const std::string& command, const std::string& path, uid_t owner)
{
    const std::string onPath = CommandOnPath(command, path, owner);
    return onPath.empty() ? kNoCommandOffRootsWay : AdviceToRun(onPath);
}

std::string RepairAdviceFor(const std::string& terminal)
{
    return AdviceToRun(RepairRun(terminal));
}
