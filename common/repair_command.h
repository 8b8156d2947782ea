// The one command every refusal of an entry in a terminal's tree names: the
// installed repair (QOR_REPAIR_PROGRAM, the site move's program) run for
// that terminal and the kit's user. Root runs it as printed; it sets aside
// whole what is not the user's, replaces a store others could write by a
// checked private copy, sets a store aside with its -wal, -shm and -journal
// together, and names all it did, so that the next start comes.
#pragma once

#include <sys/types.h>

#include <string>

// The command word for text as the repair reads it back: text as
// PrintableName writes it (every control byte and every byte that is not
// well-formed UTF-8 as an escape, "\\" for a backslash), in POSIX single
// quotes ("'\''" for a quote) unless it is made of characters no shell
// treats specially and ends in an ASCII letter, a digit or "/" (a word
// ending in ".", which a sentence or a trim of one could take, is quoted).
// dash and bash read it alike, and no raw control byte reaches a console or
// a log; the repair decodes the escapes. The one maker of the words a line
// gives root: every command for the repair, and every path a line names for
// root to read (qor-repair --read), look at or pass on; a command for
// another program writes its paths with ShellWord (foreign_entry.h), plain
// names alike. A line puts its command last: nothing follows it on its line.
std::string RepairWord(const std::string& text);

// The repair run for the terminal whose directory is terminal (an absolute
// path, "/var/lib/qor/1/shop/1"): its profile root is the directory three
// levels above (partner, location, terminal: the kit takes no Location or
// Terminal holding '/'), and its user the kit's (EffectiveUserName: its name,
// or its user id, which the repair reads back as well):
// "/usr/local/sbin/qor-repair /var/lib/qor register1=1/shop/1".
std::string RepairRun(const std::string& terminal);

// The repair run for the kit user's own log directory in the profile's "log"
// (userLog, "/var/lib/qor/log/register1", a trailing slash or not): its
// profile root is two levels above: "/usr/local/sbin/qor-repair
// /var/lib/qor register1".
std::string RepairRunForUserLog(const std::string& userLog);

// "чтобы исправить, выполните: " and command: the words every line that
// gives a command puts before it; empty for an empty command.
std::string AdviceToRun(const std::string& command);

// The words a line gives where no command can name the entry: its name ends
// in a newline, which command substitution would drop.
constexpr const char kNoWordForName[] = "имя оканчивается переводом строки, и команда его не назовёт";

// command, one program and its words that act on the entry at path (a
// chmod), owned by owner, as root may paste it: with the owner's rights,
// through the repair, where the owner is a user
// ("/usr/local/sbin/qor-repair --as register1 chmod go= /etc/qor/k.p12"),
// so that it can do nothing that user could not do itself, wherever the
// path leads; root's entry as it stands where no user but root can change
// what path names (IsOnRootsWay), and empty elsewhere: a link a user put on
// the way would take root's command to an entry of the user's choosing.
std::string CommandOnPath(const std::string& command, const std::string& path, uid_t owner);

// The words a line gives where CommandOnPath gives no command.
constexpr const char kNoCommandOffRootsWay[] =
    "чтобы исправить, укажите в настройках файл, все директории на пути к которому принадлежат root и закрыты для "
    "записи другим пользователям: команда root для этого пути действовала бы там, где его может изменить другой "
    "пользователь";

// AdviceToRun(CommandOnPath(command, path, owner)), or kNoCommandOffRootsWay
// where that gives none.
std::string AdviceToRunOn(const std::string& command, const std::string& path, uid_t owner);

// AdviceToRun(RepairRun(terminal)).
std::string RepairAdviceFor(const std::string& terminal);

// The words a line puts before its command where what the kit finds is an
// older kit's layout (the profile root, or the profile's shared "log", open
// to others' writes): the whole site moves, settings and every user's logs
// with it, as the README's section says; the command after them puts right
// only what the line names, for this user.
constexpr const char kOlderKitLayout[] =
    "это раскладка прежней версии комплекта: перенесите площадку, как описано в README, раздел \"Moving from an "
    "older kit\"";
