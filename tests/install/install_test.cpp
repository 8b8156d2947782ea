// The kit installed by the README's install lines: they configure, build
// and install one Release tree without the tests; their install line, run on
// this build's tree into a scratch root (DESTDIR), makes the directories the
// kit reads and writes (those above them the site's own, whatever the
// umask); the kit's libraries and nothing of the tests lie in the kit's own
// directory below the library directory, which holds only links to
// liblinqor.so.1 (kept as they are by ldconfig) and the CMake package; each
// installed header compiles alone from the include directory or its parent;
// a program finds and boots the framework through its run path both in the
// build tree and installed; the CMake package holds the toolchain file
// (where the README's host line takes it from) and has the kit's version;
// the example host, built from the sources the install puts under the
// prefix with find_package(qor), and one linked by hand start the core
// through liblinqor.so.1, and two register users each start their own
// terminal after the README's handover; the README's trial (the test
// centre's certificates, the centre from the site's build, each user's key
// and password files, the example host's runs) passes every call for two
// users; every shell block of the README reads alike to the shell copied
// from the file (its indent kept) or from a rendered view; the README's
// blocks that set a site up, add a register user and move from an older
// kit, pasted into sh both ways over the settings directory as the install
// left it, pass, step 6 leaves each tool settings file 0600 whatever stood
// at its name, and each user's tool starts its terminal; modules export
// query_interface and their own list alone; the repair finds the kit's
// table of known settings from where it is installed.
#include "application.h"
#include "common/repair_command.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/DateTimeText.h"
#include "support/ModuleChecks.h"
#include "support/TempDir.h"
#include "test_paths.h"
#include "ToolRun.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

using test_support::CTempDir;
using test_support::ExportedSymbols;
namespace fs = boost::filesystem;

namespace {

// A file copied over another's name. Boost's copy fails between file
// systems, and the build's settings directory may be a tmpfs of the test's
// own (scripts/private-settings.py); the standard library's copies bytes.
void CopyOver(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

struct CRun
{
    int status;
    std::string output;
};

// Runs a shell command line; its exit status and standard output.
CRun RunCommand(const std::string& command)
{
    CRun run = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::set<std::string> SplitList(const std::string& list)
{
    std::set<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) names.insert(name);
    return names;
}

using Words = std::vector<std::string>;

// How a README block is copied: from a rendered view, each line without the
// indent of its fence (a block in a step of a numbered list is indented),
// or from the file itself, each line whole.
enum class Copied
{
    Rendered,
    FromTheFile
};

void PrintTo(Copied copied, std::ostream* out)
{
    *out << (copied == Copied::Rendered ? "from a rendered view" : "from the file");
}

// The text of each README block as it is copied; with a language, only the
// blocks whose fence names it ("sh").
std::vector<std::string> ReadmeBlockTexts(Copied copied = Copied::Rendered, const std::string& language = "")
{
    std::ifstream readme(README_FILE);
    std::vector<std::string> blocks;
    std::size_t fence = std::string::npos;
    bool kept = false;
    for (std::string line; std::getline(readme, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent != std::string::npos && line.compare(indent, 3, "```") == 0) {
            const bool opens = fence == std::string::npos;
            kept = opens && (language.empty() || line.substr(indent + 3) == language);
            if (kept) blocks.emplace_back();
            fence = opens ? indent : std::string::npos;
        } else if (fence != std::string::npos && kept) {
            if (copied == Copied::Rendered) line.erase(0, std::min(fence, indent));
            blocks.back() += line + "\n";
        }
    }
    return blocks;
}

// The commands of a block's text, each split into words: continued lines
// joined, comments left out.
std::vector<Words> CommandsOf(const std::string& text)
{
    std::istringstream lines(text);
    std::vector<Words> commands;
    std::string command;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comment = line.compare(0, 1, "#") == 0 ? 0 : line.find(" #");
        if (comment != std::string::npos) line.erase(comment);
        const bool continued = !line.empty() && line.back() == '\\';
        command += continued ? line.substr(0, line.size() - 1) : line;
        if (continued) continue;
        std::istringstream in(command);
        Words words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
        if (!words.empty()) commands.push_back(words);
        command.clear();
    }
    return commands;
}

// The text of the first README block with a command that wanted takes, as
// copied, or "".
std::string ReadmeBlockText(const std::function<bool(const Words&)>& wanted, Copied copied = Copied::Rendered)
{
    for (const std::string& text : ReadmeBlockTexts(copied)) {
        const std::vector<Words> commands = CommandsOf(text);
        if (std::any_of(commands.begin(), commands.end(), wanted)) return text;
    }
    return "";
}

// The commands of the first README block with a command that wanted takes.
std::vector<Words> ReadmeBlock(const std::function<bool(const Words&)>& wanted)
{
    return CommandsOf(ReadmeBlockText(wanted));
}

// The README's shell block that installs the kit.
std::vector<Words> ReadmeInstallLines()
{
    return ReadmeBlock(
        [](const Words& words) { return words.size() > 1 && words[0] == "cmake" && words[1] == "--install"; });
}

// The value words give the CMake variable name (-Dname=value), or "".
std::string DefinitionOf(const Words& words, const std::string& name)
{
    const std::string option = "-D" + name + "=";
    for (const std::string& word : words)
        if (word.compare(0, option.size(), option) == 0) return word.substr(option.size());
    return "";
}

// The README's shell block that configures a host against an installed kit.
std::vector<Words> ReadmeHostLines()
{
    return ReadmeBlock([](const Words& words) {
        return words.size() > 1 && words[0] == "cmake" && !DefinitionOf(words, "CMAKE_PREFIX_PATH").empty();
    });
}

// The CMake package's directory in the prefix.
std::string PackageDir(const std::string& prefix)
{
    return prefix + "/" + INSTALL_LIBDIR + "/cmake/qor";
}

// What the shell makes of a block's text: dash reads it whole without
// running it, and bash prints it back as the body of a function it only
// defines, each command as bash has read it (the indent outside quotes and
// here-documents its own, comments left out). Exit status 0 when both read
// it to its end.
CRun ReadByTheShell(const std::string& text)
{
    const CTempDir work;
    const std::string block = work.Write("block.sh", text);
    const std::string defined = work.Write("defined.sh", "readme_block() {\n" + text + "\n}\n");
    return RunCommand("dash -n " + Quoted(block) + " 2>&1 && bash -c '. \"$0\" && declare -f readme_block' " +
                      Quoted(defined) + " 2>&1");
}

// The README's cmake command whose first argument is option, or none.
Words CmakeCommand(const std::vector<Words>& lines, const std::string& option)
{
    for (const Words& words : lines)
        if (words.size() > 1 && words[0] == "cmake" && words[1] == option) return words;
    return {};
}

// The word after option in words, or "".
std::string ValueOf(const Words& words, const std::string& option)
{
    const auto found = std::find(words.begin(), words.end(), option);
    return found != words.end() && found + 1 != words.end() ? *(found + 1) : "";
}

// The README's install line, run on this build's tree (the tests' build
// stands for the tree its build line makes) into root as DESTDIR.
CRun RunReadmeInstall(const std::string& root)
{
    Words install = CmakeCommand(ReadmeInstallLines(), "--install");
    if (install.size() < 3) return {-1, "README.md: no install line"};
    install[0] = CMAKE_COMMAND;
    install[2] = BUILD_DIR;
    std::string command = "DESTDIR=" + Quoted(root);
    for (const std::string& word : install) command += " " + Quoted(word);
    return RunCommand(command + " 2>&1");
}

// The README's two register users and the users the tests give them.
const std::vector<std::pair<std::string, std::string>> kReadmeUsers = {{"register1", "nobody"},
                                                                       {"register2", "daemon"}};

// The name of user's own group (its entry's).
std::string OwnGroupName(const std::string& user)
{
    const passwd* entry = getpwnam(user.c_str());
    const group* own = entry == nullptr ? nullptr : getgrgid(entry->pw_gid);
    return own == nullptr ? user : own->gr_name;
}

// lines with every occurrence of each pair's first text in a word replaced
// by its second, pair after pair. The README names a user's own group as
// useradd makes it, by the user's name (-g register1); a test user's may
// have another name.
std::vector<Words> Substituted(std::vector<Words> lines, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    for (Words& words : lines)
        for (std::string& word : words) {
            if (&word != &words.front() && *(&word - 1) == "-g")
                for (const auto& pair : pairs)
                    if (word == pair.first && getpwnam(pair.second.c_str()) != nullptr) {
                        word = OwnGroupName(pair.second);
                        break;
                    }
            for (const auto& pair : pairs)
                for (std::size_t at = 0; (at = word.find(pair.first, at)) != std::string::npos;
                     at += pair.second.size())
                    word.replace(at, pair.first.size(), pair.second);
        }
    return lines;
}

// The first README block with a line wanted takes, its words substituted.
std::vector<Words> ReadmeLines(const std::function<bool(const Words&)>& wanted,
                               const std::vector<std::pair<std::string, std::string>>& pairs)
{
    return Substituted(ReadmeBlock(wanted), pairs);
}

bool HasWordEndingWith(const Words& words, const std::string& end)
{
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return word.size() >= end.size() && word.compare(word.size() - end.size(), end.size(), end) == 0;
    });
}

std::string CommandLine(const Words& words)
{
    std::string command;
    for (const std::string& word : words) command += Quoted(word) + " ";
    return command;
}

// A program started from its command line, its standard output a pipe to
// this process; sent SIGTERM and reaped when this ends.
class CChildProcess
{
public:
    explicit CChildProcess(const Words& command)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~CChildProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    // The first line of its standard output, waited for at most seconds;
    // "" when it ends first or the time runs out.
    std::string FirstLine(int seconds)
    {
        std::string line;
        pollfd ready = {m_out, POLLIN, 0};
        char c;
        while (m_out >= 0 && ::poll(&ready, 1, seconds * 1000) == 1 && ::read(m_out, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The README's trial of the test centre, run as written for the tests' users
// (kReadmeUsers): its block that makes the certificates, starts
// qor_test_centre and keeps its process id (the certificates and the id in a
// scratch directory for /root/qor-certs and /root/qor-centre.pid, the centre
// of this build's tree for build-install, on a port the system chooses), and
// its block that puts each user's key and password files in place (in this
// build's settings directory for /etc/qor/; removed when this ends, and the
// centre stopped).
class CTrial
{
public:
    CTrial()
    {
        // The README's lines write into the settings directory the install
        // makes: the build's own stands for it, made here as the install
        // makes it when no test has made it yet (a fresh tree, or a private
        // copy of the settings).
        const std::string settingsDir = std::string(QOR_SYSCONFDIR) + "/qor";
        if (::mkdir(settingsDir.c_str(), 0755) == 0) {
            if (::chmod(settingsDir.c_str(), 0755) != 0) m_error = "chmod 0755 " + settingsDir + " failed";
        } else if (errno != EEXIST) {
            m_error = "mkdir " + settingsDir + ": " + std::strerror(errno);
        }
        const std::vector<Words> centreLines =
            ReadmeLines([](const Words& words) { return HasWordEndingWith(words, "make-test-certs.sh"); }, Pairs());
        if (centreLines.empty()) m_error = "README.md: no block with make-test-certs.sh";
        std::string built;
        for (const Words& words : centreLines) {
            if (!m_error.empty()) return;
            if (words[0] == "bash") {
                const CRun made = RunCommand("cd " + Quoted(SOURCE_DIR) + " && " + CommandLine(words) + "2>&1");
                if (made.status != 0) m_error = CommandLine(words) + "\n" + made.output;
            } else if (words[0] == "cmake") {
                // The build of this tree stands for the site's: the line
                // names its target, which the centre's line then starts.
                built = ValueOf(words, "--build") + "/tests/soap/" + ValueOf(words, "--target");
            } else if (HasWordEndingWith({words[0]}, "/qor_test_centre")) {
                Start(words, built);
            } else if (m_centre && words.size() == 3 && words[0] == "echo" && words[1] == "$!" &&
                       words[2].compare(0, 1, ">") == 0) {
                // The centre's process id, where any shell finds it to stop it.
                std::ofstream(words[2].substr(1)) << m_centre->Pid() << "\n";
            } else {
                m_error = "README.md: unexpected line in the test centre's block: " + CommandLine(words);
            }
        }
        if (m_error.empty() && m_port == 0) m_error = "README.md: the test centre's block starts no qor_test_centre";
        const std::vector<Words> keyLines = ReadmeLines(
            [](const Words& words) { return words[0] == "install" && HasWordEndingWith(words, ".pass"); }, Pairs());
        if (m_error.empty() && keyLines.empty()) m_error = "README.md: no block installing the keys' password files";
        for (const Words& words : keyLines) {
            if (!m_error.empty()) return;
            m_installed.push_back(words.back());
            const CRun done = RunCommand(CommandLine(words) + "2>&1");
            if (words[0] != "install" || done.status != 0) m_error = CommandLine(words) + "\n" + done.output;
        }
    }
    ~CTrial()
    {
        boost::system::error_code ignored;
        for (const std::string& path : m_installed) fs::remove(path, ignored);
    }
    CTrial(const CTrial&) = delete;
    CTrial& operator=(const CTrial&) = delete;

    // What went wrong, or "".
    const std::string& Error() const { return m_error; }
    // The port the centre serves on.
    int Port() const { return m_port; }
    // The directory that stands for the README's /root/qor-certs.
    std::string Certs() const { return m_scratch / "certs"; }
    // Writes env_vars.xml as the kit's first start does, with the centre's
    // settings the README adds to it.
    void WriteEnvVars() const
    {
        const std::string url = "https://127.0.0.1:" + std::to_string(m_port) + "/";
        std::string text = szDefaultEnvVars;
        const std::string empty = "ConnectionString=\"\"";
        text.replace(text.find(empty), empty.size(), "ConnectionString=\"" + url + "\"");
        text.insert(text.rfind("/>"), " EchoURL=\"" + url + "ping.html\"");
        std::ofstream(std::string(QOR_SYSCONFDIR) + "/qor/env_vars.xml") << text;
    }
    // The README's words with the tests' directories and users.
    std::vector<std::pair<std::string, std::string>> Pairs(const std::string& host = "") const
    {
        std::vector<std::pair<std::string, std::string>> pairs = {
            {"/root/qor-certs", m_scratch / "certs"},
            {"/root/qor-centre.pid", m_scratch / "centre.pid"},
            {"/etc/qor/", std::string(QOR_SYSCONFDIR) + "/qor/"},
            {"build-install", BUILD_DIR},
        };
        if (!host.empty()) pairs.emplace_back("/opt/qor-example-host/qor_install_host", host);
        pairs.insert(pairs.end(), kReadmeUsers.begin(), kReadmeUsers.end());
        return pairs;
    }
    // The password make-test-certs.sh gave the key of the terminal named user.
    std::string Password(const std::string& user) const
    {
        return test_support::ReadFile(m_scratch / ("certs/" + user + ".p12.pass"));
    }
    // The example host's arguments for terminal with user's key and password
    // files as the README's lines put them in place.
    std::string HostArguments(const std::string& user, const std::string& terminal) const
    {
        const std::string settings = std::string(QOR_SYSCONFDIR) + "/qor/";
        return " " + Quoted(settings + user + ".p12") + " " + Quoted(settings + user + ".pass") + " " + terminal;
    }

private:
    void Start(Words words, const std::string& built)
    {
        if (words[0] != built) {
            m_error = "README.md: the centre's line starts " + words[0] + ", the build line makes " + built;
            return;
        }
        if (words.back() == "&") words.pop_back();
        const auto port = std::find(words.begin(), words.end(), "--port");
        if (port != words.end() && port + 1 != words.end()) *(port + 1) = "0";
        m_centre.reset(new CChildProcess(words));
        const std::string first = m_centre->FirstLine(120);
        m_port = std::atoi(first.c_str());
        if (m_port <= 0) m_error = CommandLine(words) + ": no port printed (\"" + first + "\")";
    }

    CTempDir m_scratch;
    std::unique_ptr<CChildProcess> m_centre;
    int m_port = 0;
    std::vector<std::string> m_installed;
    std::string m_error;
};

class Installed : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = new CTempDir;
        prefix = root->Path() + INSTALL_PREFIX;
        install = RunReadmeInstall(root->Path());
    }
    static void TearDownTestSuite()
    {
        delete trial;
        trial = nullptr;
        delete hostWork;
        hostWork = nullptr;
        delete root;
        root = nullptr;
    }
    void SetUp() override { ASSERT_EQ(0, install.status) << install.output; }

    // Runs the boot probe at path under a fresh profile; its output.
    static CRun Boot(const std::string& probe)
    {
        const std::string profile = fs::unique_path("installtest-%%%%-%%%%").string();
        const std::string settings = std::string(QOR_SYSCONFDIR) + "/" + profile;
        fs::create_directories(settings);
        CTempDir profileDir;
        CRun run = RunCommand(Quoted(probe) + " " + profile + " " + Quoted(profileDir.PathWithSlash()));
        boost::system::error_code ignored;
        fs::remove_all(settings, ignored);
        return run;
    }

    // The example host as the install put its sources under the prefix,
    // configured and built in hostWork once for the suite: its program, or ""
    // with CMake's output in hostBuild.
    static std::string Host()
    {
        if (hostWork == nullptr) {
            hostWork = new CTempDir;
            const std::string build = *hostWork / "build";
            const std::string toolchain = std::string(TOOLCHAIN_NAME).empty()
                                              ? " -DCMAKE_CXX_COMPILER=" + Quoted(CXX_COMPILER)
                                              : " --toolchain " + Quoted(PackageDir(prefix) + "/" + TOOLCHAIN_NAME);
            hostBuild =
                RunCommand(Quoted(CMAKE_COMMAND) + " -S " + Quoted(prefix + "/" + INSTALL_EXAMPLE_HOST_DIR) + " -B " +
                           Quoted(build) + " -G " + Quoted(CMAKE_GENERATOR_NAME) + toolchain +
                           " -DCMAKE_PREFIX_PATH=" + Quoted(prefix) + " -DCMAKE_CXX_FLAGS=" + Quoted(HOST_CXX_FLAGS) +
                           " -DCMAKE_EXE_LINKER_FLAGS=" + Quoted(HOST_LINK_FLAGS) + " 2>&1 && " +
                           Quoted(CMAKE_COMMAND) + " --build " + Quoted(build) + " 2>&1");
        }
        return hostBuild.status == 0 ? *hostWork / "build/qor_install_host" : "";
    }

    // The README's trial against the test centre, set up once for the suite.
    static const CTrial& Trial();

    // Why another user (nobody) cannot run the installed kit with settings'
    // trees ("" when it can, the trees then open to it).
    static std::string OpenedToNobody(const tessik_test::CToolSettings& settings)
    {
        const std::string settingsDir = std::string(QOR_SYSCONFDIR) + "/qor";
        if (test_support::RunAsNobody([&] { return ::access(settingsDir.c_str(), X_OK) == 0 ? 0 : 1; }) != 0)
            return "nobody cannot reach " + settingsDir;
        for (const std::string& directory : {root->Path(), hostWork->Path(), settings.Var().Path()})
            if (::chmod(directory.c_str(), 0755) != 0) return "cannot open " + directory + " to nobody";
        return "";
    }

    static CTempDir* root;
    static std::string prefix;
    static CRun install;
    static CTempDir* hostWork;
    static CRun hostBuild;
    static CTrial* trial;
};

CTempDir* Installed::root = nullptr;
std::string Installed::prefix;
CRun Installed::install;
CTempDir* Installed::hostWork = nullptr;
CRun Installed::hostBuild;
CTrial* Installed::trial = nullptr;

const CTrial& Installed::Trial()
{
    if (trial == nullptr) trial = new CTrial;
    return *trial;
}

// The installed example log settings of liblinqor.so.1's programs and the
// core, put in place of the build's own (where the kit built for the tests
// reads them) for as long as it lives; the build's own come back after.
class CInstalledLogSettings
{
public:
    explicit CInstalledLogSettings(const std::string& root)
    {
        for (const char* name : kNames) {
            const std::string path = std::string(QOR_SYSCONFDIR) + "/qor/" + name;
            m_kept.emplace(path, fs::exists(path) ? test_support::ReadFile(path) : std::string());
            CopyOver(root + path, path);
        }
    }
    ~CInstalledLogSettings()
    {
        for (const auto& kept : m_kept) {
            boost::system::error_code ignored;
            fs::remove(kept.first, ignored);
            if (!kept.second.empty()) std::ofstream(kept.first) << kept.second;
        }
    }
    CInstalledLogSettings(const CInstalledLogSettings&) = delete;
    CInstalledLogSettings& operator=(const CInstalledLogSettings&) = delete;

private:
    static constexpr const char* kNames[] = {"linqor.logconf", "libkestrin.so.1.logconf"};
    std::map<std::string, std::string> m_kept;
};

// The whole sequence a site runs: one tree configured for Release without
// the tests with options this build knows (a misspelt one would be ignored),
// then built, then installed stripped.
// Every shell block of the README reads the same to the shell whether it is
// copied from a rendered view, without the indent of its fence, or from the
// file itself, its indent kept (a here-document's end line indented in a
// numbered step would never end it).
TEST(ReadmeBlocks, ShellBlocksReadAlikeCopiedFromTheFileOrARenderedView)
{
    const std::vector<std::string> rendered = ReadmeBlockTexts(Copied::Rendered, "sh");
    const std::vector<std::string> fromTheFile = ReadmeBlockTexts(Copied::FromTheFile, "sh");
    ASSERT_FALSE(rendered.empty()) << "README.md: no shell block";
    ASSERT_EQ(rendered.size(), fromTheFile.size());
    for (std::size_t n = 0; n < rendered.size(); ++n) {
        const CRun read = ReadByTheShell(rendered[n]);
        const CRun readWhole = ReadByTheShell(fromTheFile[n]);
        EXPECT_EQ(0, read.status) << rendered[n] << read.output;
        EXPECT_EQ(0, readWhole.status) << fromTheFile[n] << readWhole.output;
        EXPECT_EQ(read.output, readWhole.output) << fromTheFile[n];
    }
}

TEST(ReadmeInstallLines, ConfigureBuildAndInstallOneReleaseTreeWithoutTests)
{
    const std::vector<Words> lines = ReadmeInstallLines();
    std::vector<std::string> cmakeSteps;
    for (const Words& words : lines)
        if (words[0] == "cmake") cmakeSteps.push_back(words.size() > 1 ? words[1] : "");
    ASSERT_EQ((std::vector<std::string>{"-S", "--build", "--install"}), cmakeSteps);

    const Words configure = CmakeCommand(lines, "-S");
    const std::string tree = ValueOf(configure, "-B");
    EXPECT_EQ(".", ValueOf(configure, "-S"));
    EXPECT_FALSE(tree.empty());
    EXPECT_EQ(tree, ValueOf(CmakeCommand(lines, "--build"), "--build"));
    EXPECT_EQ(tree, ValueOf(CmakeCommand(lines, "--install"), "--install"));
    const Words install = CmakeCommand(lines, "--install");
    EXPECT_NE(install.end(), std::find(install.begin(), install.end(), "--strip"));
    const std::string toolchain = ValueOf(configure, "--toolchain");
    if (!toolchain.empty()) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(SOURCE_DIR) / toolchain)) << toolchain;
    }

    std::ifstream cacheFile(std::string(BUILD_DIR) + "/CMakeCache.txt");
    const std::string cache{std::istreambuf_iterator<char>(cacheFile), std::istreambuf_iterator<char>()};
    std::map<std::string, std::string> options;
    for (const std::string& word : configure) {
        if (word.compare(0, 2, "-D") != 0) continue;
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(2, equals - 2);
        options[name] = equals == std::string::npos ? "" : word.substr(equals + 1);
        EXPECT_TRUE(std::regex_search(cache, std::regex("(^|\\n)" + name + ":[A-Z]+="))) << name;
    }
    EXPECT_EQ("Release", options["CMAKE_BUILD_TYPE"]);
    EXPECT_EQ("OFF", options["QOR_BUILD_TESTS"]);
}

// The README's host line builds the example host the install put under the
// prefix it names, takes the toolchain file the kit is built with from the
// CMake package there, and gives the installed host the run path of that
// prefix's library directory.
TEST(ReadmeHostLine, ExampleToolchainFromThePackageAndRunPathOfItsPrefix)
{
    const Words host = CmakeCommand(ReadmeHostLines(), "-S");
    ASSERT_FALSE(host.empty()) << "the README configures a host with CMAKE_PREFIX_PATH";
    const std::string prefix = DefinitionOf(host, "CMAKE_PREFIX_PATH");
    EXPECT_EQ(prefix + "/" + INSTALL_EXAMPLE_HOST_DIR, ValueOf(host, "-S"));
    const std::string kitToolchain = ValueOf(CmakeCommand(ReadmeInstallLines(), "-S"), "--toolchain");
    EXPECT_EQ(PackageDir(prefix) + "/" + fs::path(kitToolchain).filename().string(), ValueOf(host, "--toolchain"));
    EXPECT_EQ(prefix + "/" + INSTALL_LIBDIR, DefinitionOf(host, "CMAKE_INSTALL_RPATH"));
}

// The profile's settings directory, where the kit writes env_vars.xml on its
// first start, the profile root, root's as the kit makes it, its "log",
// root's too, and root's own log directory in it, root's alone.
TEST_F(Installed, MakesTheDirectoriesTheKitReadsAndWrites)
{
    struct Case
    {
        std::string directory;
        mode_t mode;
    };
    const Case cases[] = {
        {std::string(QOR_SYSCONFDIR) + "/qor", 0755},
        {std::string(QOR_LOCALSTATEDIR) + "/lib/qor", 0755},
        {std::string(QOR_LOCALSTATEDIR) + "/lib/qor/log", 0755},
        {std::string(QOR_LOCALSTATEDIR) + "/lib/qor/log/root", 0700},
    };
    for (const Case& c : cases) {
        struct stat st;
        ASSERT_EQ(0, ::lstat((root->Path() + c.directory).c_str(), &st)) << c.directory;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.directory;
        EXPECT_EQ(c.mode, st.st_mode & 07777) << c.directory;
    }
}

// The install's directories alone, under a umask that takes nothing away:
// what it makes above the settings directory and the profile root is 0755,
// as the kit makes it.
TEST(InstallDirectories, AboveTheKitsOwnOpenToNoOtherUser)
{
    const CTempDir root;
    const CRun install = RunCommand("umask 000 && DESTDIR=" + Quoted(root.Path()) + " " + Quoted(CMAKE_COMMAND) +
                                    " --install " + Quoted(BUILD_DIR) + " --component directories 2>&1");
    ASSERT_EQ(0, install.status) << install.output;
    std::map<std::string, mode_t> expected = {
        {std::string(QOR_SYSCONFDIR) + "/qor", 0755},
        {std::string(QOR_LOCALSTATEDIR) + "/lib/qor", 0755},
        {std::string(QOR_LOCALSTATEDIR) + "/lib/qor/log", 0755},
        {std::string(QOR_LOCALSTATEDIR) + "/lib/qor/log/root", 0700},
    };
    for (const auto& made : std::map<std::string, mode_t>(expected))
        for (fs::path above = fs::path(made.first).parent_path(); above != above.root_path();
             above = above.parent_path())
            expected.emplace(above.string(), 0755);
    for (const auto& made : expected) {
        struct stat st;
        ASSERT_EQ(0, ::lstat((root.Path() + made.first).c_str(), &st)) << made.first;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made.first;
        EXPECT_EQ(made.second, st.st_mode & 07777) << made.first;
    }
}

// The example log settings of liblinqor.so.1's programs, the core and the
// tool, where the site has none, 0644; installed again (their part alone),
// the kit keeps a site's own file as it is.
TEST_F(Installed, LogSettingsExamplesOnlyWhereTheSiteHasNone)
{
    const std::string settings = root->Path() + QOR_SYSCONFDIR + "/qor/";
    const std::map<std::string, std::string> examples = {
        {"linqor.logconf", "linqor"}, {"libkestrin.so.1.logconf", "kestrin_dll"}, {"tessik.logconf", "tessik"}};
    for (const auto& example : examples) {
        struct stat st;
        ASSERT_EQ(0, ::lstat((settings + example.first).c_str(), &st)) << example.first;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << example.first;
        EXPECT_EQ(0644u, st.st_mode & 07777) << example.first;
        EXPECT_EQ(test_support::ReadFile(std::string(SOURCE_DIR) + "/" + example.second + "/" + example.first),
                  test_support::ReadFile(settings + example.first));
    }
    const std::string site = settings + "tessik.logconf";
    std::ofstream(site) << "log4cplus.rootLogger=ERR\n";
    ASSERT_EQ(0, ::chmod(site.c_str(), 0600));
    const CRun again = RunCommand("DESTDIR=" + Quoted(root->Path()) + " " + Quoted(CMAKE_COMMAND) + " --install " +
                                  Quoted(BUILD_DIR) + " --component settings_examples 2>&1");
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("Kept the site's own: " + site)) << again.output;
    EXPECT_EQ("log4cplus.rootLogger=ERR\n", test_support::ReadFile(site));
    struct stat st;
    ASSERT_EQ(0, ::lstat(site.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
}

// The README's uninstall lines, by the install's manifest and then the
// directories the install made for the kit: the kit and the examples in its
// share go, nothing of it is left below the prefix but the directories every
// prefix has, and the site's settings stay, edited or not.
TEST(Uninstall, KeepsTheSitesSettings)
{
    CTempDir root;
    const CRun install = RunReadmeInstall(root.Path());
    ASSERT_EQ(0, install.status) << install.output;
    const std::string settings = root.Path() + QOR_SYSCONFDIR + "/qor/";
    // The manifest names the files as installed, without DESTDIR: here they
    // lie below root.
    const std::string installed = test_support::ReadFile(std::string(BUILD_DIR) + "/install_manifest.txt");
    EXPECT_EQ(std::string::npos, installed.find(std::string(QOR_SYSCONFDIR) + "/qor/")) << installed;
    std::string rooted;
    std::istringstream files(installed);
    for (std::string file; std::getline(files, file);) rooted += root.Path() + file + "\n";
    const std::string manifest = root.Write("install_manifest.txt", rooted);
    const std::string edited = settings + "tessik.logconf";
    std::ofstream(edited) << "log4cplus.rootLogger=ERR\n";
    const std::string untouched = test_support::ReadFile(settings + "linqor.logconf");
    ASSERT_NE("", untouched);

    const std::vector<Words> lines =
        ReadmeBlock([](const Words& words) { return words.size() > 1 && words[0] == "xargs" && words[1] == "rm"; });
    ASSERT_FALSE(lines.empty()) << "README.md has no uninstall block of its own";
    // The README's prefix stands for this build's, below root; the loader's
    // cache is the system's, not refreshed here, but the block must do it.
    const std::string prefix = root.Path() + INSTALL_PREFIX;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const Words& words) { return words[0] == "ldconfig"; }));
    for (const Words& words : lines) {
        if (words[0] == "ldconfig") continue;
        ASSERT_TRUE(words[0] == "xargs" || words[0] == "rmdir") << CommandLine(words);
        const Words line = Substituted({words}, {{"build-install/install_manifest.txt", manifest}})[0];
        std::string command;
        for (std::string word : line) {
            if (word.compare(0, 11, "/usr/local/") == 0) word = prefix + word.substr(10);
            command += word + " ";
        }
        // Unquoted: the shell reads the manifest ("<").
        const CRun uninstall = RunCommand(command + "2>&1");
        ASSERT_EQ(0, uninstall.status) << command << "\n" << uninstall.output;
    }

    EXPECT_EQ("log4cplus.rootLogger=ERR\n", test_support::ReadFile(edited));
    EXPECT_EQ(untouched, test_support::ReadFile(settings + "linqor.logconf"));
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
        left.insert(entry.path().string().substr(prefix.size() + 1));
    const std::set<std::string> every = {INSTALL_BINDIR, INSTALL_SBINDIR, INSTALL_LIBDIR,
                                         fs::path(INSTALL_INCLUDEDIR).parent_path().string(),
                                         fs::path(INSTALL_EXAMPLE_HOST_DIR).parent_path().parent_path().string()};
    EXPECT_EQ(every, left);
}

TEST(ModuleExports, OnlyQueryInterfaceAndTheModulesOwnList)
{
    EXPECT_EQ((std::vector<std::string>{"_Z10probe_hooki", "probe_callback", "query_interface"}),
              ExportedSymbols(EXPORT_PROBE));
}

// The entries of directory: the names of its files and of its directories.
struct CEntries
{
    std::set<std::string> files;
    std::set<std::string> directories;
};

CEntries EntriesOf(const std::string& directory)
{
    CEntries entries;
    for (const auto& entry : fs::directory_iterator(directory))
        (fs::is_directory(entry.path()) ? entries.directories : entries.files).insert(entry.path().filename().string());
    return entries;
}

// The kit lies in its own directory; the library directory holds the CMake
// package and only the links a host links and loads, relative ones into the
// kit's directory. The build tree has the same links.
TEST_F(Installed, KitInItsOwnDirectoryAndOnlyLinksToLinqorBesideTheSystemsLibraries)
{
    const fs::path kitDir = fs::path(INSTALL_KIT_LIBDIR).filename();
    const std::string lib = prefix + "/" + INSTALL_LIBDIR;
    const CEntries entries = EntriesOf(lib);
    EXPECT_EQ(SplitList(PUBLIC_LIBRARIES), entries.files);
    EXPECT_EQ((std::set<std::string>{"cmake", kitDir.string()}), entries.directories);
    for (const std::string& libraries : {lib, fs::path(BUILD_LIBRARY_DIR).parent_path().string()}) {
        EXPECT_EQ(fs::path("liblinqor.so.1"), fs::read_symlink(libraries + "/liblinqor.so")) << libraries;
        EXPECT_EQ(kitDir / "liblinqor.so.1", fs::read_symlink(libraries + "/liblinqor.so.1")) << libraries;
    }
    const CEntries kit = EntriesOf(prefix + "/" + INSTALL_KIT_LIBDIR);
    EXPECT_EQ(SplitList(INSTALLED_LIBRARIES), kit.files);
    EXPECT_TRUE(kit.directories.empty());
    for (const std::string& name : kit.files)
        EXPECT_FALSE(fs::is_symlink(prefix + "/" + INSTALL_KIT_LIBDIR + "/" + name)) << name;
    EXPECT_TRUE(fs::exists(std::string(BUILD_LIBRARY_DIR) + "/libalpha.so.1")) << "test modules are built";
}

// The repair lies in the program directory for root's (sbin/qor-repair),
// a program of the kit's own that needs nothing installed beside it (its
// table of known settings compiled in): root's run with --settings repairs
// scratch directories, another user's is told to run it as root. Log
// settings a register user owns it sets aside, and puts the install's
// example in their place, found from its own directory under the prefix.
TEST_F(Installed, RepairRunsFromTheProgramDirectoryForRoot)
{
    CTempDir scratch;
    fs::create_directory(scratch / "etc");
    fs::create_directory(scratch / "qor");
    const std::string logconf = scratch / "etc/tessik.logconf";
    std::ofstream(logconf) << "log4cplus.rootLogger=INFO, S\nlog4cplus.appender.S=log4cplus::SocketAppender\n";
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(0, ::chown(logconf.c_str(), test_support::NobodyId(), static_cast<gid_t>(-1)));
        ASSERT_EQ(0, ::chmod(logconf.c_str(), 0600));
    }
    const CRun run = RunCommand(Quoted(prefix + "/" + INSTALL_SBINDIR + "/qor-repair") + " --settings " +
                                Quoted(scratch / "etc") + " " + Quoted(scratch / "qor") + " root 2>&1");
    if (asRoot) {
        EXPECT_EQ(0, run.status) << run.output;
        EXPECT_TRUE(fs::is_directory(scratch / "qor/log/root")) << run.output;
        const std::string example = prefix + "/" + INSTALL_SETTINGS_EXAMPLES_DIR + "/tessik.logconf";
        EXPECT_EQ(test_support::ReadFile(example), test_support::ReadFile(logconf)) << run.output;
        EXPECT_EQ(0644u, test_support::ModeOf(logconf));
        EXPECT_NE(std::string::npos, run.output.find("written anew from root's text (root's, 0644): " + example))
            << run.output;
    } else {
        EXPECT_EQ(1, run.status) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("qor-repair: must run as root")) << run.output;
    }
}

// The programs root runs as a register user (qor-repair --as USER tessik)
// are installed so that users may run them but not read them, 0711, the
// installer's: the kernel starts such a program not dumpable, so that no
// other process of that user's traces it or writes into it to make it
// print a line of its choosing. The repair, root's alone to run, is as any.
TEST_F(Installed, ProgramsRootRunsAsARegisterUserAreExecuteOnly)
{
    const std::vector<std::pair<std::string, mode_t>> programs = {
        {prefix + "/" + INSTALL_BINDIR + "/tessik", 0711}, {prefix + "/" + INSTALL_SBINDIR + "/qor-repair", 0755}};
    for (const auto& program : programs) {
        struct stat st;
        ASSERT_EQ(0, ::lstat(program.first.c_str(), &st)) << program.first;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << program.first;
        EXPECT_EQ(program.second, st.st_mode & 07777) << program.first;
        EXPECT_EQ(::geteuid(), st.st_uid) << program.first;
    }
}

// The installed headers' names, sorted.
std::vector<std::string> HeadersIn(const std::string& include)
{
    std::vector<std::string> headers;
    for (const auto& entry : fs::directory_iterator(include)) {
        if (entry.path().extension() == ".h") headers.push_back(entry.path().filename().string());
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

std::string SyntaxCheck(const std::string& includePath)
{
    return Quoted(CXX_COMPILER) + " -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I " + Quoted(includePath);
}

// The host's headers are there, implementation headers are not, and all of
// them compile together as #include "name.h" with the include directory
// itself on the path.
TEST_F(Installed, HeadersForHostsAndOnlyThem)
{
    const std::string include = prefix + "/" + INSTALL_INCLUDEDIR;
    const std::vector<std::string> headers = HeadersIn(include);
    EXPECT_GE(headers.size(), 100u);
    for (const char* name : {"wrapper.h", "user_module.h", "kestrin_interface.h", "morvane_interface.h",
                             "transaction_interface.h", "linqor.h", "kestrin_operations.def", "morvane_operations.def"})
        EXPECT_TRUE(fs::exists(include + "/" + name)) << name;
    for (const char* name : {"lock_holder.h", "oper_lock_interface.h", "application.h"})
        EXPECT_FALSE(fs::exists(include + "/" + name)) << name;

    CTempDir work;
    std::ofstream all(work / "all_headers.cpp");
    for (const std::string& header : headers) all << "#include \"" << header << "\"\n";
    all.close();
    const CRun compile = RunCommand(SyntaxCheck(include) + " " + Quoted(work / "all_headers.cpp") + " 2>&1");
    EXPECT_EQ(0, compile.status) << compile.output;
}

// Each header alone, as a host includes it: #include <qor/name.h> with the
// include directory's parent on the path. The other way, #include <name.h>
// with the include directory itself, only finds the first header another
// way: that every header's own includes are found so is checked once, all
// headers together (HeadersForHostsAndOnlyThem). A quarter of the headers a
// case, so that each case has a time limit of its own.
constexpr int kHeaderCases = 4;

class InstalledHeaders : public Installed, public ::testing::WithParamInterface<int>
{};

TEST_P(InstalledHeaders, EachCompilesAlone)
{
    const std::string include = prefix + "/" + INSTALL_INCLUDEDIR;
    const std::string dir = fs::path(include).filename().string();
    const std::vector<std::string> headers = HeadersIn(include);
    CTempDir work;
    for (std::size_t i = GetParam(); i < headers.size(); i += kHeaderCases)
        std::ofstream(work / (headers[i] + ".cpp")) << "#include <" << dir << "/" << headers[i] << ">\n";
    // One translation unit a header, two at a time.
    const CRun compile = RunCommand("cd " + Quoted(work.Path()) + " && ls *.cpp | xargs -n 4 -P 2 " +
                                    SyntaxCheck(fs::path(include).parent_path().string()) + " 2>&1");
    EXPECT_EQ(0, compile.status) << compile.output;
}

INSTANTIATE_TEST_SUITE_P(Quarters, InstalledHeaders, ::testing::Range(0, kHeaderCases));

// The toolchain file the README's install line builds the kit with lies in
// the CMake package, as it is in the sources, for hosts built without them.
TEST_F(Installed, PackageHoldsTheToolchainFileOfTheInstallLine)
{
    const std::string toolchain = ValueOf(CmakeCommand(ReadmeInstallLines(), "-S"), "--toolchain");
    ASSERT_FALSE(toolchain.empty()) << "the README's install line names a toolchain file";
    const std::string installed = PackageDir(prefix) + "/" + fs::path(toolchain).filename().string();
    ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
    EXPECT_EQ(test_support::ReadFile(std::string(SOURCE_DIR) + "/" + toolchain), test_support::ReadFile(installed));
}

// The version the installed CMake package gives find_package.
std::string PackageVersion(const std::string& prefix, CTempDir& work)
{
    std::ofstream(work / "version.cmake") << "include(\"" << PackageDir(prefix)
                                          << "/qorConfigVersion.cmake\")\n"
                                             "message(\"${PACKAGE_VERSION}\")\n";
    CRun run = RunCommand(Quoted(CMAKE_COMMAND) + " -P " + Quoted(work / "version.cmake") + " 2>&1");
    if (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
    return run.status == 0 ? run.output : "cmake -P failed: " + run.output;
}

// The example host's output when every call succeeds against the test
// centre, each result with its text: the accrual answered online (0), the
// upload done (0); its version is the kit's modules', not the "0.0.0.0" of
// a failure.
const std::regex kHostWorked(
    "QOR version: [1-9][0-9]*\\.[0-9]+\\.[0-9]+\\.[0-9]{8}\\n"
    "Init: 0 \\(OK\\)\\nEcho \\(SOAP, ConnectionString https://[^)\\n]+\\): 0 \\(OK\\)\\nAuthPoints: 0 "
    "\\(OK\\)\\nFlush: 0 \\(OK\\)\\nUnInit: 0 \\(OK\\)\\n");

// The day logs named name in the profile's directory (its "log" or a
// terminal's) of a run that began at began.
std::string DayLog(const std::string& directory, time_t began, const std::string& name)
{
    return test_support::DayFilesText(began,
                                      [&](time_t when) { return directory + test_support::DayText(when) + name; });
}

// The example host, as the install put its sources under the prefix, built
// by CMake against the prefix alone (find_package(qor), which finds
// log4cplus for the kit's headers; for a 32-bit build, with the toolchain
// file the package holds), starts the core through liblinqor.so.1 with a
// terminal's key, runs every call against the README's test centre and
// stops it; the package's version is the one the kit reports.
TEST_F(Installed, ExampleHostBuiltWithFindPackageStartsAndStopsTheCore)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "the README's key lines need root and the user nobody";
    const std::string host = Host();
    ASSERT_FALSE(host.empty()) << hostBuild.output;
    ASSERT_EQ("", Trial().Error());
    const CRun cache = RunCommand("grep '^log4cplus_DIR:' " + Quoted(*hostWork / "build/CMakeCache.txt"));
    EXPECT_EQ(0, cache.status) << "find_package(qor) finds log4cplus";

    // The core's settings: qor.conf naming a fresh VAR directory, and the
    // log settings as installed.
    const tessik_test::CToolSettings settings;
    Trial().WriteEnvVars();
    const CInstalledLogSettings logSettings(root->Path());
    const time_t began = time(nullptr);
    CTempDir work;
    // Root runs terminal 1 with its key while the key is root's, as before
    // a handover: another user's key is never the kit's.
    const std::string key = std::string(QOR_SYSCONFDIR) + "/qor/nobody.p12";
    ASSERT_EQ(0, chown(key.c_str(), 0, static_cast<gid_t>(-1)));
    const CRun run = RunCommand(Quoted(host) + Trial().HostArguments("nobody", "1") + " 2>" + Quoted(work / "stderr"));
    EXPECT_EQ(0, run.status) << run.output << work.Read("stderr");
    EXPECT_TRUE(std::regex_match(run.output, kHostWorked)) << run.output << work.Read("stderr");
    const std::string reported = run.output.substr(0, run.output.find('\n'));
    EXPECT_EQ(reported.substr(0, reported.rfind('.')), "QOR version: " + PackageVersion(prefix, work))
        << "the package's version is the kit's";
    // log4cplus has settings to read, and the lines go to the day's logs:
    // the program's to its user's own in the profile's "log", the core's to
    // the terminal's. The program's day log is named after its user too.
    EXPECT_EQ(std::string::npos, work.Read("stderr").find("log4cplus:")) << work.Read("stderr");
    const std::string user = getpwuid(geteuid())->pw_name;
    EXPECT_NE(std::string::npos, DayLog(settings.Profile() + "log/" + user + "/", began, ".linqor." + user + ".log")
                                     .find("Инициализация приложения успешна !"));
    const std::string terminal = DayLog(settings.Profile() + "1/shop/1/log/", began, ".kit.log");
    // The blank before: UnInit's line ends in Init's.
    for (const char* line : {" InitDbClient - ok", " UnInitDbClient - ok"})
        EXPECT_NE(std::string::npos, terminal.find(line)) << line << "\n" << terminal;
}

// Files of the settings directory that the README's lines name and the test
// has not made (a user's own tool settings, its key file): made empty for
// as long as this lives.
class CNamedSettingFiles
{
public:
    void Make(const std::string& path)
    {
        if (fs::exists(path)) return;
        std::ofstream(path).close();
        m_made.push_back(path);
    }
    ~CNamedSettingFiles()
    {
        boost::system::error_code ignored;
        for (const std::string& path : m_made) fs::remove(path, ignored);
    }

private:
    std::vector<std::string> m_made;
};

// The README's lines that hand a machine's terminals to its register users
// (the block that changes an owner recursively), with this build's settings
// directory and profile for the site's and the users given for the README's
// two; each line only changes owners and modes, or makes a directory.
std::vector<Words> ReadmeHandOverLines(const std::string& profile, const std::string& first, const std::string& second)
{
    std::vector<Words> lines =
        ReadmeBlock([](const Words& words) { return words.size() > 2 && words[0] == "chown" && words[1] == "-R"; });
    const std::vector<std::pair<std::string, std::string>> directories = {
        {"/etc/qor/", std::string(QOR_SYSCONFDIR) + "/qor/"},
        {"/var/lib/qor/", profile},
    };
    const std::vector<std::pair<std::string, std::string>> users = {{"register1", first}, {"register2", second}};
    for (Words& words : lines)
        for (std::string& word : words) {
            // The README names the user's own group as useradd makes it, by
            // the user's name; a test user's may have another name.
            if (&word != &words.front() && *(&word - 1) == "-g")
                for (const auto& user : users)
                    if (word == user.first) word = OwnGroupName(user.second);
            for (const auto& user : users)
                for (std::size_t at; (at = word.find(user.first)) != std::string::npos;)
                    word.replace(at, user.first.size(), user.second);
            for (const auto& directory : directories)
                if (word.compare(0, directory.first.size(), directory.first) == 0)
                    word = directory.second + word.substr(directory.first.size());
        }
    return lines;
}

// profile and every directory below it.
std::vector<std::string> DirectoriesOf(const std::string& profile)
{
    std::vector<std::string> directories{profile};
    for (const auto& entry : fs::recursive_directory_iterator(profile))
        if (fs::is_directory(entry.symlink_status())) directories.push_back(entry.path().string());
    return directories;
}

// Whether a directory below profile, or profile itself, that another user
// could write stands on the kit's paths (the programs' "log" included): the
// first one found, or empty.
std::string DirectoryOthersMayWrite(const std::string& profile, const std::vector<uid_t>& users)
{
    for (const std::string& directory : DirectoriesOf(profile)) {
        struct stat st;
        if (::lstat(directory.c_str(), &st) != 0) return directory + " (gone)";
        const bool ownersOwn = std::find(users.begin(), users.end(), st.st_uid) != users.end();
        if (!ownersOwn || (st.st_mode & 022) != 0) return directory;
    }
    return "";
}

// Two register users on two terminals of one partner, as the README's site
// sequence has them: root's first start makes the first terminal, the
// README's lines hand it over, with nothing above it, make the second
// user's terminal directory (whose start before that is refused, with the
// command that makes it, on standard error with the command that makes its
// user's log directory) and each user's log directory, and keep the shared
// settings readable. Both users' starts work; no directory on the kit's
// paths is then open to anyone but root and its own user, so another user
// can make none of the directories the handover names (nor one beside
// them, nor move them aside), and the first user (nobody) can make no entry
// in any directory on the kit's paths but its own; and root's own start on
// the first user's terminal is refused with its reason in root's program
// log, in root's own log directory.
TEST_F(Installed, TwoRegisterUsersOnTwoTerminalsOfOnePartner)
{
    const char* const second = "daemon";
    if (!test_support::CanBecomeNobody() || getpwnam(second) == nullptr)
        GTEST_SKIP() << "needs root and the users nobody and " << second;
    const std::string host = Host();
    ASSERT_FALSE(host.empty()) << hostBuild.output;
    const tessik_test::CToolSettings settings;
    const CInstalledLogSettings logSettings(root->Path());
    const std::string unreachable = OpenedToNobody(settings);
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;
    ASSERT_EQ("", Trial().Error());
    Trial().WriteEnvVars();
    const auto runHost = [&](const std::string& terminal) {
        return RunCommand(Quoted(host) + Trial().HostArguments(terminal == "1" ? "nobody" : second, terminal) +
                          " 2>&1");
    };
    const auto worksAs = [&](const char* user, const std::string& terminal) {
        return test_support::RunAsUser(user, [&] {
            const CRun own = runHost(terminal);
            if (own.status == 0 && std::regex_match(own.output, kHostWorked)) return 0;
            std::printf("%s on terminal %s:\n%s", user, terminal.c_str(), own.output.c_str());
            return 1;
        });
    };

    // Root's first start uses terminal 1's key while it is root's; the
    // handover then gives it to its user.
    const std::string settingsDir = std::string(QOR_SYSCONFDIR) + "/qor";
    ASSERT_EQ(0, chown((settingsDir + "/nobody.p12").c_str(), 0, static_cast<gid_t>(-1)));
    const CRun first = runHost("1");
    ASSERT_TRUE(std::regex_match(first.output, kHostWorked)) << first.output;
    const std::vector<Words> handOver = ReadmeHandOverLines(settings.Profile(), "nobody", second);
    ASSERT_FALSE(handOver.empty()) << "the README hands a terminal over in a block of its own";
    CNamedSettingFiles named;
    std::vector<std::string> handedDirectories;
    const auto run = [&](const Words& words) {
        std::string command;
        for (const std::string& word : words) {
            if (word.compare(0, settingsDir.size() + 1, settingsDir + "/") == 0) named.Make(word);
            if (word.compare(0, settings.Profile().size(), settings.Profile()) == 0) handedDirectories.push_back(word);
            command += Quoted(word) + " ";
        }
        const CRun done = RunCommand(command + "2>&1");
        EXPECT_EQ(0, done.status) << command << "\n" << done.output;
    };
    for (const Words& words : handOver) {
        ASSERT_TRUE(words[0] == "chown" || words[0] == "chmod" || words[0] == "install") << words[0];
        if (words[0] != "install") run(words);
    }
    // Until root makes it, the second user's start cannot make its
    // terminal's directory, and its log gives the repair that does, and the
    // one of its log directory.
    EXPECT_EQ(0, test_support::RunAsUser(second, [&] {
                  const std::vector<std::string> advice = {
                      "выполните: " + RepairRun(settings.Profile() + "1/shop/2"),
                      "выполните: " + RepairRunForUserLog(settings.Profile() + "log/" + second)};
                  const CRun early = runHost("2");
                  if (early.output.find("Init: -593 (") != std::string::npos &&
                      std::all_of(advice.begin(), advice.end(), [&](const std::string& line) {
                          return early.output.find(line) != std::string::npos;
                      }))
                      return 0;
                  std::printf("%s", early.output.c_str());
                  return 1;
              }));
    for (const Words& words : handOver)
        if (words[0] == "install") run(words);
    ASSERT_EQ(4u, handedDirectories.size()) << "each user's terminal and log directory";

    EXPECT_EQ(0, worksAs("nobody", "1"));
    EXPECT_EQ(0, worksAs(second, "2"));
    for (const std::string& shared : {settings.Profile() + "1", settings.Profile() + "1/shop"}) {
        struct stat st;
        ASSERT_EQ(0, ::lstat(shared.c_str(), &st)) << shared;
        EXPECT_EQ(0u, st.st_uid) << shared;
        EXPECT_EQ(0755u, st.st_mode & 07777) << shared;
    }
    const uid_t nobody = getpwnam("nobody")->pw_uid;
    EXPECT_EQ("", DirectoryOthersMayWrite(settings.Profile(), {0, nobody, getpwnam(second)->pw_uid}));

    // Another local user (here nobody) can neither move aside a directory
    // the handover names, or one above it, nor make one beside it.
    for (const std::string& directory : handedDirectories) {
        std::vector<std::string> tries;
        for (std::string above = directory; above.size() + 1 > settings.Profile().size();
             above = above.substr(0, above.rfind('/')))
            tries.push_back(above);
        for (const std::string& taken : tries) {
            SCOPED_TRACE(taken);
            const int made = test_support::RunAsNobody([&] {
                const std::string parent = taken.substr(0, taken.rfind('/'));
                int done = 0;
                if (::rename(taken.c_str(), (taken + ".aside").c_str()) == 0) done |= 1;
                if (::mkdir((parent + "/taken").c_str(), 0777) == 0) done |= 2;
                return done;
            });
            EXPECT_EQ(0, made) << "1: moved aside, 2: made one beside it";
        }
    }
    // Nor an entry in any directory on the kit's paths but its own.
    for (const std::string& directory : DirectoriesOf(settings.Profile())) {
        struct stat st;
        if (::lstat(directory.c_str(), &st) != 0 || st.st_uid == nobody) continue;
        SCOPED_TRACE(directory);
        const std::string file = directory + "/nobodys-file";
        const std::string made = directory + "/nobodys-directory";
        const int done = test_support::RunAsNobody([&] {
            int entries = 0;
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd >= 0 && ::close(fd) == 0) entries |= 1;
            if (::mkdir(made.c_str(), 0700) == 0) entries |= 2;
            return entries;
        });
        EXPECT_EQ(0, done) << "1: made a file in it, 2: made a directory in it";
        ::unlink(file.c_str());
        ::rmdir(made.c_str());
    }
    for (const std::string& reached : {settings.Profile() + "log", settings.Profile() + "log/root",
                                       settings.Profile() + "log/" + second, settings.Profile() + "1/shop/2"})
        EXPECT_TRUE(fs::is_directory(reached)) << reached << " is tried too";

    const time_t began = time(nullptr);
    const CRun refused = runHost("1");
    EXPECT_NE(std::string::npos, refused.output.find("Init: -593 (")) << refused.output;
    const std::string rootsLog = DayLog(settings.Profile() + "log/root/", began, ".linqor.root.log");
    EXPECT_NE(std::string::npos, rootsLog.find("Директория профиля " + settings.Profile() +
                                               "1/shop/1 принадлежит другому пользователю "
                                               "(владелец nobody, права 0700)"))
        << rootsLog;
}

// The README's trial as a site runs it: the test centre's certificates, the
// centre started from the site's build, each register user's key and
// password files put in place, and the example host's lines, run by each
// user on a terminal of its own in the layout the README's handover gives
// (the partner's and the location's directories root's, each terminal's
// directory its user's): every call of both hosts succeeds, and neither the
// key's password nor a word on the key file's mode reaches either
// terminal's log.
TEST_F(Installed, ReadmeTrialTwoRegisterUsersPassEveryStepAgainstTheTestCentre)
{
    if (!test_support::CanBecomeNobody() || getpwnam(kReadmeUsers[1].second.c_str()) == nullptr)
        GTEST_SKIP() << "needs root and the users nobody and " << kReadmeUsers[1].second;
    const std::string host = Host();
    ASSERT_FALSE(host.empty()) << hostBuild.output;
    ASSERT_EQ("", Trial().Error());
    const tessik_test::CToolSettings settings;
    Trial().WriteEnvVars();
    const CInstalledLogSettings logSettings(root->Path());
    const std::string unreachable = OpenedToNobody(settings);
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;

    const std::vector<Words> runs = ReadmeLines(
        [](const Words& words) {
            return words.size() > 2 && words[0] == "qor-repair" && words[1] == "--as" &&
                   HasWordEndingWith(words, "/qor_install_host");
        },
        Trial().Pairs(host));
    ASSERT_EQ(kReadmeUsers.size(), runs.size()) << "the README runs the example host once for each register user";
    const std::string profile = settings.Profile();
    const std::vector<std::pair<std::string, mode_t>> shared = {{settings.Var() / "lib", 0755},
                                                                {profile, 01777},
                                                                {profile + "log", 0755},
                                                                {profile + "1", 0755},
                                                                {profile + "1/shop", 0755}};
    for (const auto& directory : shared) {
        fs::create_directories(directory.first);
        ASSERT_EQ(0, ::chmod(directory.first.c_str(), directory.second)) << directory.first;
    }
    const time_t began = time(nullptr);
    for (const Words& words : runs) {
        const std::string user = ValueOf(words, "--as");
        const std::string terminal = profile + "1/shop/" + words.back();
        ASSERT_TRUE(getpwnam(user.c_str()) != nullptr) << CommandLine(words);
        // The user's terminal and log directory, as the handover makes them,
        // and its key, root's until the handover gives it to the user.
        const uid_t uid = getpwnam(user.c_str())->pw_uid;
        for (const std::string& own : {terminal, profile + "log/" + user}) {
            fs::create_directories(own);
            ASSERT_EQ(0, ::chown(own.c_str(), uid, 0)) << own;
            ASSERT_EQ(0, ::chmod(own.c_str(), 0700)) << own;
        }
        const std::string key = std::string(QOR_SYSCONFDIR) + "/qor/" + user + ".p12";
        ASSERT_EQ(0, ::chown(key.c_str(), uid, static_cast<gid_t>(-1))) << key;
    }

    for (const Words& words : runs) {
        // The installed repair runs the host as the README's user: a program
        // the user may read, each line marked as that program's.
        Words installed = words;
        installed[0] = prefix + "/" + INSTALL_SBINDIR + "/qor-repair";
        const CRun run = RunCommand(CommandLine(installed) + "2>&1");
        EXPECT_EQ(0, run.status) << CommandLine(words) << "\n" << run.output;
        const std::string user = ValueOf(words, "--as");
        const std::string mark = ValueOf(words, user) + " (run as " + user + "): ";
        std::string unmarked;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
            unmarked += (line.rfind(mark, 0) == 0 ? line.substr(mark.size()) : "unmarked: " + line) + "\n";
        EXPECT_TRUE(std::regex_match(unmarked, kHostWorked)) << CommandLine(words) << "\n" << run.output;
        const std::string log = DayLog(profile + "1/shop/" + words.back() + "/log/", began, ".kit.log");
        EXPECT_NE(std::string::npos, log.find(" InitDbClient - ok")) << log;
        EXPECT_EQ(std::string::npos, log.find(Trial().Password(user))) << "the password of " << user << "'s key";
        EXPECT_EQ(std::string::npos, log.find("доступен для чтения группе")) << log;
    }
}

// text with the first text of each pair replaced by its second, in one pass
// from the start, the longest first text at each place: what replaced a
// word is never read again (the tests' settings directory ends in the
// README's /etc/qor).
std::string SubstitutedText(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::pair<std::string, std::string>* longest = nullptr;
        for (const auto& pair : pairs)
            if (text.compare(at, pair.first.size(), pair.first) == 0 &&
                (longest == nullptr || pair.first.size() > longest->first.size()))
                longest = &pair;
        out += longest == nullptr ? text.substr(at, 1) : longest->second;
        at += longest == nullptr ? 1 : longest->first.size();
    }
    return out;
}

// A README block pasted into sh by root in the top of the sources, the
// programs the install put in prefix found first on PATH, as the README's
// /usr/local's are: its exit status and output, standard error included.
// The shell reads the block from a file, so a command that reads its input
// takes none of the block; -e stops it at the first command that fails.
CRun RunPasted(const std::string& text, const std::string& prefix)
{
    const CTempDir work;
    const std::string block = work.Write("block.sh", text);
    const std::string path = prefix + "/" + INSTALL_SBINDIR + ":" + prefix + "/" + INSTALL_BINDIR;
    return RunCommand("cd " + Quoted(SOURCE_DIR) + " && PATH=" + Quoted(path) + ":\"$PATH\" sh -e " + Quoted(block) +
                      " </dev/null 2>&1");
}

// How many times the line line stands in text.
std::size_t LinesEqualTo(const std::string& text, const std::string& line)
{
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string one; std::getline(lines, one);) count += one == line ? 1 : 0;
    return count;
}

// What directory holds when this is made, put back when it goes: every file
// with its bytes, owner and mode, and every entry made since removed (what
// the README's lines make there and what the move sets aside).
class CDirectoryKept
{
public:
    explicit CDirectoryKept(const std::string& directory) : m_directory(directory)
    {
        for (const auto& entry : fs::directory_iterator(directory)) {
            const std::string path = entry.path().string();
            struct stat st;
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                m_files.emplace(path, CFile{test_support::ReadFile(path), st});
            m_names.insert(path);
        }
    }
    ~CDirectoryKept()
    {
        boost::system::error_code ignored;
        std::vector<std::string> made;
        for (const auto& entry : fs::directory_iterator(m_directory, ignored))
            if (m_names.count(entry.path().string()) == 0) made.push_back(entry.path().string());
        for (const std::string& path : made) fs::remove_all(path, ignored);
        for (const auto& file : m_files) {
            const std::string& path = file.first;
            if (test_support::ReadFile(path) != file.second.bytes) std::ofstream(path) << file.second.bytes;
            EXPECT_EQ(0, ::chown(path.c_str(), file.second.st.st_uid, file.second.st.st_gid)) << path;
            EXPECT_EQ(0, ::chmod(path.c_str(), file.second.st.st_mode & 07777)) << path;
        }
    }
    CDirectoryKept(const CDirectoryKept&) = delete;
    CDirectoryKept& operator=(const CDirectoryKept&) = delete;

private:
    struct CFile
    {
        std::string bytes;
        struct stat st;
    };
    std::string m_directory;
    std::set<std::string> m_names;
    std::map<std::string, CFile> m_files;
};

// A site set up by the README's steps over the settings directory as the
// install left it (its example log settings, 0644), then a third register
// user added by the README's steps for it (its user www-data) and the move
// from an older kit run over it all: each block pasted into sh exits 0 and
// each tessik run in it says "QOR Initialization: OK"; step 6 leaves each
// tool settings file 0600, root's, over one of 0644 that stood at its name.
// The test stands in for the steps that change the machine (the users, the
// packages, the install into the scratch root and the example host's
// build), and starts the centre and puts the keys in place as the README's
// trial does; every other block runs as written, with the tests'
// directories, users, prefix and the centre's port for the README's. Each
// block is pasted as copied from a rendered view and, in a run of its own,
// from the file itself, its indent kept: both must run alike.
class InstalledReadme : public Installed, public ::testing::WithParamInterface<Copied>
{};

TEST_P(InstalledReadme, AddingARegisterUserAndTheMoveOverTheInstalledSettings)
{
    const Copied copied = GetParam();
    const std::vector<std::pair<std::string, std::string>> users = {
        kReadmeUsers[0], kReadmeUsers[1], {"register3", "www-data"}};
    for (const auto& user : users)
        if (!test_support::CanBecomeNobody() || getpwnam(user.second.c_str()) == nullptr)
            GTEST_SKIP() << "needs root and the user " << user.second;
    const std::string host = Host();
    ASSERT_FALSE(host.empty()) << hostBuild.output;
    ASSERT_EQ("", Trial().Error());
    tessik_test::CToolSettings settings;
    const std::string unreachable = OpenedToNobody(settings);
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;
    const std::string settingsDir = std::string(QOR_SYSCONFDIR) + "/qor";
    const CDirectoryKept keptSettings(settingsDir);
    const CDirectoryKept keptCerts(Trial().Certs());
    const std::string port = std::to_string(Trial().Port());
    std::vector<std::pair<std::string, std::string>> pairs = Trial().Pairs(host);
    for (const auto& user : users) pairs.emplace_back("-g " + user.first, "-g " + OwnGroupName(user.second));
    pairs.insert(pairs.end(), {users.back(),
                               {"/etc/qor", settingsDir},
                               {"/var/lib/qor", settings.Profile().substr(0, settings.Profile().size() - 1)},
                               {"127.0.0.1:8443", "127.0.0.1:" + port}});

    // The settings directory as the install left it.
    for (const auto& entry : fs::directory_iterator(root->Path() + settingsDir)) {
        const std::string installed = settingsDir + "/" + entry.path().filename().string();
        CopyOver(entry.path().string(), installed);
        ASSERT_EQ(0, ::chmod(installed.c_str(), test_support::ModeOf(entry.path().string()))) << installed;
    }
    // Step 5's keys, root's until the handover; at each name step 6 writes,
    // a file others may read, as an earlier trial may have left.
    std::vector<std::string> toolFiles = {settingsDir + "/tessik.xml"};
    settings.SetToolConfig("<QOR/>\n");
    for (const auto& user : kReadmeUsers) {
        const std::string key = settingsDir + "/" + user.second + ".p12";
        ASSERT_EQ(0, ::chown(key.c_str(), 0, 0)) << key;
        toolFiles.push_back(settings.SetUserToolConfig(user.second, "<QOR/>\n"));
    }
    for (const std::string& file : toolFiles) ASSERT_EQ(0, ::chmod(file.c_str(), 0644)) << file;
    const std::string toolSettings = SubstitutedText(
        ReadmeBlockText(
            [](const Words& words) { return words[0] == "install" && HasWordEndingWith(words, "/tessik.xml"); },
            copied),
        pairs);
    ASSERT_NE("", toolSettings) << "README.md: no block of step 6, the tool's settings";
    const CRun written = RunPasted(toolSettings, prefix);
    ASSERT_EQ(0, written.status) << toolSettings << written.output;
    for (std::size_t n = 0; n < toolFiles.size(); ++n) {
        const std::string user = kReadmeUsers[n == 0 ? 0 : n - 1].second;
        std::string password = Trial().Password(user);
        password.erase(password.find_last_not_of('\n') + 1);
        struct stat st;
        ASSERT_EQ(0, ::lstat(toolFiles[n].c_str(), &st)) << toolFiles[n];
        EXPECT_EQ(0600u, st.st_mode & 07777) << toolFiles[n];
        EXPECT_EQ(0u, st.st_uid) << toolFiles[n];
        EXPECT_NE(std::string::npos, test_support::ReadFile(toolFiles[n]).find("KeyPassword=\"" + password + "\""))
            << toolFiles[n];
    }

    // The site's steps 7 to 9, 11 and 12, each block found by a command of
    // its own.
    const std::vector<std::pair<std::string, std::function<bool(const Words&)>>> siteSteps = {
        {"7, the first start", [](const Words& words) { return words == Words{"tessik"}; }},
        {"8, the centre's addresses",
         [](const Words& words) { return words[0] == "sed" && HasWordEndingWith(words, "/env_vars.xml"); }},
        {"9, the handover",
         [](const Words& words) { return words.size() > 2 && words[0] == "chown" && words[1] == "-R"; }},
        {"11, the example host as each register user",
         [](const Words& words) { return words[0] == "qor-repair" && HasWordEndingWith(words, "/qor_install_host"); }},
        {"12, tessik as each register user",
         [](const Words& words) {
             return words == Words{"qor-repair", "--as", "register1", "tessik"};
         }},
    };
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const auto& step : siteSteps) {
        blocks.emplace_back("step " + step.first, ReadmeBlockText(step.second, copied));
        ASSERT_NE("", blocks.back().second) << "README.md: no block of " << blocks.back().first;
    }
    // Adding a register user: the blocks that name register3, the first
    // making the user (the test's is there).
    const std::vector<std::string> texts = ReadmeBlockTexts(copied);
    std::vector<std::string> adding;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(adding),
                 [](const std::string& text) { return text.find("register3") != std::string::npos; });
    ASSERT_FALSE(adding.empty()) << "README.md: no block adds register3";
    ASSERT_EQ((std::vector<Words>{{"useradd", "--create-home", "register3"}}), CommandsOf(adding.front()));
    for (std::size_t step = 1; step < adding.size(); ++step)
        blocks.emplace_back("adding a register user, step " + std::to_string(step + 1), adding[step]);
    // The move: the repair with --settings for the README's two users.
    blocks.emplace_back("the move from an older kit", ReadmeBlockText(
                                                          [](const Words& words) {
                                                              return words.size() > 1 && words[0] == "qor-repair" &&
                                                                     words[1] == "--settings" &&
                                                                     !HasWordEndingWith(words, "register3=1/shop/3");
                                                          },
                                                          copied));
    ASSERT_NE("", blocks.back().second) << "README.md: no block moves from an older kit";

    for (const auto& block : blocks) {
        const std::string text = SubstitutedText(block.second, pairs);
        const CRun pasted = RunPasted(text, prefix);
        ASSERT_EQ(0, pasted.status) << block.first << ":\n" << text << pasted.output;
        // tessik exits 0 whatever it found.
        std::size_t tessiks = 0;
        for (const Words& words : CommandsOf(block.second)) tessiks += std::count(words.begin(), words.end(), "tessik");
        EXPECT_EQ(tessiks, LinesEqualTo(pasted.output, "QOR Initialization: OK")) << block.first << ":\n"
                                                                                  << text << pasted.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Pasted, InstalledReadme, ::testing::Values(Copied::Rendered, Copied::FromTheFile),
                         [](const ::testing::TestParamInfo<Copied>& info) {
                             return info.param == Copied::Rendered ? "FromARenderedView" : "FromTheFileItsIndentKept";
                         });

// The example host refuses a password file that group or others may read,
// saying why, before it loads the kit.
TEST_F(Installed, ExampleHostRefusesAPasswordFileOthersMayRead)
{
    const std::string host = Host();
    ASSERT_FALSE(host.empty()) << hostBuild.output;
    const CTempDir work;
    const std::string password = work.Write("register1.pass", "not-a-real-password\n");
    for (const mode_t mode : {0640, 0604, 0644}) {
        ASSERT_EQ(0, ::chmod(password.c_str(), mode));
        const CRun run =
            RunCommand(Quoted(host) + " " + Quoted(work / "register1.p12") + " " + Quoted(password) + " 1 2>&1");
        EXPECT_EQ(2, run.status) << run.output;
        char said[32];
        std::snprintf(said, sizeof said, "(mode 0%o)", static_cast<unsigned>(mode));
        EXPECT_EQ("qor_install_host: " + password + ": refused: group or others may read it " + said +
                      "; it must be a file of the register user's, mode 0600 or 0400\n",
                  run.output);
    }
}

// A host linked by hand (-llinqor) against the prefix, after ldconfig has
// gone over the library directory as over the system's own (it keeps the
// links as they are); CreateQorEx without an interface identifier says so
// on standard error, naming the library where it lies.
TEST_F(Installed, HostLinkedByHandWithTheDevelopmentName)
{
    const std::string lib = prefix + "/" + INSTALL_LIBDIR;
    const CRun ldconfig = RunCommand("PATH=\"$PATH:/usr/sbin:/sbin\" ldconfig -n " + Quoted(lib) + " 2>&1");
    ASSERT_EQ(0, ldconfig.status) << ldconfig.output;
    EXPECT_EQ(SplitList(PUBLIC_LIBRARIES), EntriesOf(lib).files);
    EXPECT_EQ(fs::path(INSTALL_KIT_LIBDIR).filename() / "liblinqor.so.1", fs::read_symlink(lib + "/liblinqor.so.1"));

    CTempDir work;
    std::ofstream(work / "host.cpp") << "#include <qor/linqor.h>\n"
                                        "int main() { return CreateQorEx(nullptr) == nullptr ? 0 : 1; }\n";
    const CRun compile = RunCommand(Quoted(CXX_COMPILER) + " -std=c++17 " + HOST_CXX_FLAGS + " -I " +
                                    Quoted(fs::path(prefix + "/" + INSTALL_INCLUDEDIR).parent_path().string()) + " " +
                                    Quoted(work / "host.cpp") + " -o " + Quoted(work / "host") + " " + HOST_LINK_FLAGS +
                                    " -L " + Quoted(lib) + " -llinqor " + Quoted("-Wl,-rpath," + lib) + " 2>&1");
    ASSERT_EQ(0, compile.status) << compile.output;
    const CRun run = RunCommand(Quoted(work / "host") + " 2>&1");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("liblinqor: CreateQorEx gives NULL: no interface identifier: " +
                  fs::canonical(prefix + "/" + INSTALL_KIT_LIBDIR).string() + "/liblinqor.so.1\n",
              run.output);
}

TEST_F(Installed, ProgramBootsTheKitOfItsOwnTree)
{
    struct Case
    {
        const char* where;
        std::string probe;
        std::string libraryDir;
    };
    // The installed copy lies in the prefix's program directory as the
    // diagnostic tool will; its run path must lead to the prefix's library.
    const std::string installedProbe = prefix + "/" + INSTALL_BINDIR + "/qor_boot_probe";
    fs::create_directories(fs::path(installedProbe).parent_path());
    fs::copy_file(BOOT_PROBE, installedProbe, fs::copy_options::overwrite_existing);
    const Case cases[] = {
        {"build tree", BOOT_PROBE, BUILD_LIBRARY_DIR},
        {"installed", installedProbe, prefix + "/" + INSTALL_KIT_LIBDIR},
    };
    for (const Case& c : cases) {
        const CRun run = Boot(c.probe);
        ASSERT_EQ(0, run.status) << c.where << ": " << run.output;
        std::istringstream lines(run.output);
        std::string loaded, text;
        std::getline(lines, loaded);
        std::getline(lines, text);
        EXPECT_EQ(fs::canonical(c.libraryDir + "/libulmarsh.so.1"), fs::canonical(loaded)) << c.where;
        EXPECT_EQ("created", text) << c.where;
    }
}

}  // namespace
