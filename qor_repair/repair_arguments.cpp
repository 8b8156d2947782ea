/*
 * Turns the repair's command words into the targets it works on, checking them all as text before
 * any path is touched here. ReadArguments decodes each word with Decoded, takes the options, then
 * the root, then resolves each target to a user and, where one is given, a terminal split into
 * three names. Beside the targets it builds command lines to show again, for the whole run and for
 * each terminal, which Words quotes from the decoded bytes. The first problem ends the reading, so
 * targets may be half filled when it returns false.
 */
#include "repair_arguments.h"

#include <algorithm>

#include "common/foreign_entry.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "repair_user.h"
#include "store_move.h"

namespace qor_repair {

const char kUsage[] =
    "usage: qor-repair [--settings SETTINGS_DIR] [--hand-over] PROFILE_ROOT TARGET...\n"
    "       qor-repair --read STORE\n"
    "       qor-repair --as USER PROGRAM [ARGUMENT]...\n"
    "  TARGET: USER=PARTNER/LOCATION/TERMINAL (that terminal and PROFILE_ROOT/log/USER),\n"
    "  or USER (PROFILE_ROOT/log/USER, no terminal); USER is a user's name, or uid:N for user id N\n"
    "  as the kit prints a user it names by number; every run also makes PROFILE_ROOT root's,\n"
    "  0755, each partner's and location's directory in it root's, closed to others' writes\n"
    "  (0755 on a terminal's way), and moves an older shared log; a terminal that is another\n"
    "  user's is refused unless --hand-over gives it to the user named, what the other user had\n"
    "  in it set aside where only root reaches it (no command the kit prints carries it);\n"
    "  --read prints every row of STORE, a store the repair set aside (qor.db3.older-...),\n"
    "  read from a copy with its owner's rights (no user's where others could write it,\n"
    "  no capabilities where root wrote it), and changes nothing;\n"
    "  --as runs PROGRAM (on PATH) as USER, in a session of its own with no terminal, its output\n"
    "  shown as text, its exit status passed on";

namespace {

// The bytes word stands for. A NUL byte is refused: the system would take
// a user name or path only up to it, which names another.
bool Decoded(const std::string& word, std::string* bytes, std::string* wrong)
{
    if (!DecodePrintableName(word, bytes)) {
        *wrong = word + ": a backslash starts none of \\\\, \\n, \\r, \\t, \\xNN";
        return false;
    }
    if (bytes->find('\0') == std::string::npos) return true;
    *wrong = *bytes + ": holds a NUL byte, which no user name or path holds";
    return false;
}

std::vector<std::string> Split(const std::string& text, char at)
{
    // One part stands from the start, so empty text gives one empty part and "P//1" gives "P", ""
    // and "1". Empty parts are kept for the caller to refuse, not dropped.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == at)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    // compare cuts its range to the text's end, so a text shorter than start is unequal and throws
    // nothing.
    return text.compare(0, start.size(), start) == 0;
}

std::string Words(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + RepairWord(word);
    return joined;
}

}  // namespace

// The command for one target alone: it carries neither --settings nor --hand-over, even where the
// run was given them.
std::string TerminalCommand(const std::string& program, const std::string& root, const std::string& target)
{
    return Words({program, root, target});
}

bool ReadArguments(const std::string& program, const std::vector<std::string>& arguments, RepairTargets* targets,
                   std::string* wrong)
{
    // Cleared first, so that false with wrong still empty means the words have no known shape, and
    // false with text in it means one word's value was refused.
    wrong->clear();
    if (arguments.size() == 2 && arguments[0] == "--read") {
        if (!Decoded(arguments[1], &targets->aside, wrong)) return false;
        if (!StartsWith(targets->aside, "/")) {
            *wrong = targets->aside + ": give an absolute path";
            return false;
        }
        targets->run = Words({program, "--read", targets->aside});
        return true;
    }
    targets->program = program;
    size_t at = 0;
    // The options come before the root in either order, each once. A repeated one, or --settings
    // as the last word, ends the loop unread and is refused below for its "-". With "--hand-over
    // --settings /s /p ann", at goes 0, 1, 3 and stops on "/p".
    for (bool options = true; options && at < arguments.size();) {
        if (arguments[at] == "--settings" && !targets->moveSettings && at + 1 < arguments.size()) {
            if (!Decoded(arguments[at + 1], &targets->settings, wrong)) return false;
            targets->moveSettings = true;
            at += 2;
        } else if (arguments[at] == "--hand-over" && !targets->handOver) {
            targets->handOver = true;
            ++at;
        } else {
            options = false;
        }
    }
    // The count is tested first, which keeps the index in range: a root and at least one target
    // must be left.
    if (arguments.size() < at + 2 || StartsWith(arguments[at], "-")) return false;
    std::string root;
    if (!Decoded(arguments[at], &root, wrong)) return false;
    std::vector<std::string> named;
    for (size_t i = at + 1; i < arguments.size(); ++i) {
        named.emplace_back();
        if (!Decoded(arguments[i], &named.back(), wrong)) return false;
    }
    for (const std::string* path : {&targets->settings, &root}) {
        // settings is still empty when the option was not given, so it is judged only with
        // moveSettings; the root is judged always.
        if ((path != &targets->settings || targets->moveSettings) && !StartsWith(*path, "/")) {
            *wrong = *path + ": give an absolute path";
            return false;
        }
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Stored without trailing slashes ("/srv/p//" as "/srv/p"), since names are joined to it with
    // "/" below.
    targets->root = root;
    for (const std::string& target : named) {
        const size_t equals = target.find('=');
        // Without "=" equals is npos, and substr then gives the whole target as the user's name.
        const std::string userName = target.substr(0, equals);
        RepairUser user;
        if (!FindUser(userName, &user)) {
            *wrong = target + ": no user " + userName;
            return false;
        }
        const auto sameUser = [&](const RepairUser& other) { return other.name == user.name && other.uid == user.uid; };
        // A user named in several targets is listed once: "ann=P/L/1 ann=P/L/2" gives one user and
        // two terminals.
        if (std::none_of(targets->users.begin(), targets->users.end(), sameUser)) targets->users.push_back(user);
        if (equals == std::string::npos) continue;
        const std::string terminal = target.substr(equals + 1);
        const std::vector<std::string> names = Split(terminal, '/');
        const auto badName = [](const std::string& name) { return name.empty() || name == "." || name == ".."; };
        // The size is tested before names[0] is read. An empty name, "." or ".." would make the
        // path stand for another directory than the three levels below the root; "log" is refused
        // only as the first name, where the users' logs lie.
        if (names.size() != 3 || std::any_of(names.begin(), names.end(), badName) || names[0] == "log" ||
            StartsWith(names[0], "log.older-")) {
            *wrong = target + ": give USER=PARTNER/LOCATION/TERMINAL or USER";
            return false;
        }
        // What stands at such a name the run itself sets aside, or names
        // as left: never a partner's, location's or terminal's.
        const auto ownName = [](const std::string& name) { return IsStoreWorkName(name) || IsRepairsAsideName(name); };
        const auto own = std::find_if(names.begin(), names.end(), ownName);
        if (own != names.end()) {
            *wrong = target + ": " + *own +
                     " is a name the repair sets entries aside to or works at (.qor-move-..., ....older-...), "
                     "never a partner's, location's or terminal's";
            return false;
        }
        for (const TerminalTarget& other : targets->terminals) {
            // Compared by names alone, whoever the user is: "ann=P/L/1 bob=P/L/1" is refused too,
            // so no terminal is given two owners.
            if (other.names == names) {
                *wrong = target + ": terminal " + terminal + " named twice";
                return false;
            }
        }
        std::string path = root;
        for (const std::string& name : names) path += "/" + name;
        targets->terminals.push_back(TerminalTarget{user, names, path, TerminalCommand(program, root, target)});
    }
    // Never with --hand-over: a command printed for a refusal hands nothing
    // over.
    std::vector<std::string> run{program};
    // Put before the root, where the option loop above would look for it if the command is run
    // again.
    if (targets->moveSettings) run.insert(run.end(), {"--settings", targets->settings});
    run.push_back(root);
    run.insert(run.end(), named.begin(), named.end());
    targets->run = Words(run);
    return true;
}

}  // namespace qor_repair
