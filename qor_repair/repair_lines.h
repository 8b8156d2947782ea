// The repair's lines: what it did on standard output, what it refused on
// standard error. Every path in them is a word of the one maker
// (RepairWord): root pastes it as it stands (qor-repair --read PATH), and
// what a user put in a name runs nothing; any other text another user chose
// is written as PrintableName writes names. Each line goes out through
// PrintableLine, so that a byte that came in unwritten can neither break a
// line nor drive the console, while a word's escapes stay the word's. A
// command comes last on its line, after the words, as it was made.
#pragma once

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qor_repair {

// "qor-repair: " and text, printable, on standard output; with command
// (printed as it stands: its words are printable), after lead, what root
// runs next.
void Say(const std::string& text, const std::string& command = "", const std::string& lead = ", then run: ");

// A refusal: "qor-repair: refused: " and text, printable, on standard
// error; with command (printed as it stands: its words are printable), after
// lead, what root runs once text's cause is put right (for a terminal, the
// run that repairs it). Counted for the exit status.
void Refuse(const std::string& text, const std::string& command = "", const std::string& lead = ", then run: ");

// The line Refuse says, uncounted and unsaid: for a process that says it
// when the run is gone.
std::string RefusalLine(const std::string& text, const std::string& command = "",
                        const std::string& lead = ", then run: ");

// How many refusals were said.
int Refusals();

// A line with no "qor-repair: " before it on standard error (the usage);
// with command, after lead, printed as Refuse prints one.
void SayError(const std::string& text, const std::string& command = "", const std::string& lead = " ");

// Text a user chose (a link's target, written as PrintableName writes it),
// as data in a line of root's: in double quotes, a quote in it doubled, so
// that no part of it reads as the line's own words or advice: "x; then
// run: y" stays one quoted datum. SQL quotes a name the same way.
std::string Quoted(const std::string& text);

// texts joined, between standing between each two.
std::string Joined(const std::vector<std::string>& texts, const std::string& between);

// "directory", "file", "symbolic link", "FIFO", "socket" or "device".
std::string KindOf(mode_t mode);

// Whose entry it is, of what kind and mode: "nobody's directory, 0777".
std::string Described(const struct stat& st);

// The mode as the lines say it: "0700".
std::string ModeText(mode_t mode);

// A signal as the lines name it: "SIGHUP".
std::string SignalName(int signal);

// Why a refusal is said, as a line gives it: thrown where the run cannot go
// on with what it was doing. With a command, what root runs once its cause
// is put right, after lead: kept apart from the words, which are printed as
// the line, so that it reaches root as it was written, last on its line.
class Refused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    Refused(const std::string& text, std::string command, std::string lead = ", then run: ")
        : std::runtime_error(text), m_command(std::move(command)), m_lead(std::move(lead))
    {
    }
    const std::string& Command() const { return m_command; }
    const std::string& Lead() const { return m_lead; }

private:
    std::string m_command;
    std::string m_lead = ", then run: ";
};

// Refuse with refusal's words, and its own command where it gives one, else
// command (the run that repairs what it refused).
void Refuse(const Refused& refusal, const std::string& command);

// A system call that failed: errno's code and the path it was made for
// (empty when none), said as "PATH: strerror", the path a word
// (RepairWord).
class SystemFailure : public std::exception
{
public:
    SystemFailure(int code, std::string path);
    // Said as "PATH: why" instead, where the repair's own words say more.
    SystemFailure(int code, std::string path, const std::string& why);
    int Code() const { return m_code; }
    const std::string& Path() const { return m_path; }
    // What failed, without the path: "Resource temporarily unavailable".
    const std::string& Why() const { return m_why; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_code;
    std::string m_path;
    std::string m_why;
    std::string m_text;
};

// Throws SystemFailure with errno and path.
[[noreturn]] void ThrowErrno(const std::string& path);

// Names the entries of one kind left as they are: its first ones a line
// each ("HEADING: TEXT"), then how many more, with a command that lists
// them all, last on its line.
class NamedList
{
public:
    explicit NamedList(std::string heading);
    void Add(const std::string& text);
    // "HEADING: N more; to list them all, run: MORE" when more than the
    // first ones were added ("HEADING: N more" where MORE is empty: no
    // command can name the directory).
    void End(const std::string& more) const;
    int Count() const { return m_count; }

private:
    std::string m_heading;
    int m_count = 0;
};

}  // namespace qor_repair
