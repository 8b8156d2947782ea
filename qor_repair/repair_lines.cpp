/*
 * Builds the words of the run's lines and writes them, what was done to standard output and
 * refusals to standard error. Free text passes through PrintableLine, while a command is appended
 * after it untouched, so its words must already be printable. The count of refusals is the state
 * the functions share.
 */
#include "repair_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/user_name.h"

namespace qor_repair {

namespace {

const char kProgram[] = "qor-repair: ";
// Lines naming what is left: each list's first ones; the rest counted.
const int kNamedLimit = 50;
// Both Refuse overloads raise it, once a refusal; RefusalLine and SayError leave it alone.
int g_refusals = 0;

}  // namespace

void Say(const std::string& text, const std::string& command, const std::string& lead)
{
    std::cout << PrintableLine(kProgram + text) << (command.empty() ? "" : lead + command) << std::endl;
}

std::string RefusalLine(const std::string& text, const std::string& command, const std::string& lead)
{
    return PrintableLine(kProgram + std::string("refused: ") + text) + (command.empty() ? "" : lead + command);
}

void Refuse(const std::string& text, const std::string& command, const std::string& lead)
{
    ++g_refusals;
    // What was said before it comes first, as it was done first.
    std::cout.flush();
    std::cerr << RefusalLine(text, command, lead) << std::endl;
}

void Refuse(const Refused& refusal, const std::string& command)
{
    // The refusal's own command wins and brings its own lead; the caller's command goes out with
    // the default lead.
    if (refusal.Command().empty())
        Refuse(refusal.what(), command);
    else
        Refuse(refusal.what(), refusal.Command(), refusal.Lead());
}

int Refusals()
{
    return g_refusals;
}

void SayError(const std::string& text, const std::string& command, const std::string& lead)
{
    std::cout.flush();
    std::cerr << PrintableLine(text) << (command.empty() ? "" : lead + command) << std::endl;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    // A quote inside is doubled: a"b comes out as "a""b".
    for (const char c : text) quoted += c == '"' ? "\"\"" : std::string(1, c);
    return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& texts, const std::string& between)
{
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : between) + text;
    return joined;
}

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "directory";
    if (S_ISREG(mode)) return "file";
    if (S_ISLNK(mode)) return "symbolic link";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISSOCK(mode)) return "socket";
    // Block and character devices are what is left here, and both read "device".
    return "device";
}

std::string ModeText(mode_t mode)
{
    char text[8];
    // The mask drops the file type and keeps the set-id and sticky bits: 040755 gives "0755",
    // 041777 gives "1777".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string Described(const struct stat& st)
{
    return UserName(st.st_uid) + "'s " + KindOf(st.st_mode) + ", " + ModeText(st.st_mode);
}

std::string SignalName(int signal)
{
    // The C library gives the name without its "SIG", or null for a number it has no name for,
    // which is then said as "signal N".
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

SystemFailure::SystemFailure(int code, std::string path) : SystemFailure(code, std::move(path), std::strerror(code)) {}

// The text is made from m_path, not path, which is moved from by then; this relies on m_path being
// declared before m_text.
SystemFailure::SystemFailure(int code, std::string path, const std::string& why)
    : m_code(code), m_path(std::move(path)), m_why(why), m_text((m_path.empty() ? "" : RepairWord(m_path) + ": ") + why)
{
}

void ThrowErrno(const std::string& path)
{
    // errno is read here, so nothing that may change it can run between the failed call and this
    // one.
    throw SystemFailure(errno, path);
}

NamedList::NamedList(std::string heading) : m_heading(std::move(heading)) {}

void NamedList::Add(const std::string& text)
{
    // Entries past the limit are counted too, though not said: the 50th gets a line, the 51st does
    // not.
    if (++m_count <= kNamedLimit) Say(m_heading + ": " + text);
}

void NamedList::End(const std::string& more) const
{
    // Called after the last Add: 53 entries end in "3 more", 50 or fewer in no line.
    if (m_count <= kNamedLimit) return;
    const std::string counted = m_heading + ": " + std::to_string(m_count - kNamedLimit) + " more";
    Say(more.empty() ? counted : counted + "; to list them all", more, ", run: ");
}

}  // namespace qor_repair
