/*
 * Prepares the build's settings directory for a test of the tool, runs a program through the shell
 * and helps to check its output. A CToolSettings object clears old settings, points VAR at a
 * temporary directory and writes a full configuration; tests may then replace single files, and
 * the destructor removes them. The directory is the same for every such object, so two must not be
 * alive at once.
 */
#include "ToolRun.h"

#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <sstream>

#include "qor_paths.h"
#include "support/TestSecrets.h"

namespace tessik_test {

const std::string kFullToolConfig =
    std::string(
        "<QOR><Init Terminal=\"7\" Location=\"shop\" PartnerID=\"12345678901234\" KeyFilePath=\"client.p12\" "
        "CertFilePath=\"ca.pem\" KeyPassword=\"") +
    test_support::kKeyPassword +
    "\" ConnectionString=\"https://127.0.0.1:1/\" ProxyHost=\"proxy\" ProxyPort=\"8080\" ProxyUserId=\"user\" "
    "ProxyUserPass=\"" +
    test_support::kProxyUserPass + "\"/></QOR>";

namespace {

// Constructor and destructor remove these by name. A settings file with another fixed name must be
// added here, or it would outlive its test and reach the next.
const char* const kSettingFiles[] = {"qor.conf",       "tessik.xml",     "env_vars.xml",
                                     "tessik.logconf", "linqor.logconf", "libkestrin.so.1.logconf"};

// Writes a tool's settings as a site keeps them: its user's alone (0600),
// since they may hold the key's password.
void WriteToolConfig(const std::string& path, const std::string& xml)
{
    std::ofstream(path) << xml;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

// QOR_SYSCONFDIR is the build's own: a build with the tests is refused at
// configure while it is the system's /etc, whose files these would remove.
CToolSettings::CToolSettings() : m_settings(std::string(QOR_SYSCONFDIR) + "/qor")
{
    std::filesystem::create_directories(m_settings);
    // A missing file is no error here, but one that cannot be removed throws, so no test starts
    // over stale settings.
    for (const char* file : kSettingFiles) std::filesystem::remove(m_settings + "/" + file);
    // A user's own file an earlier run left would stand before the shared one.
    for (const auto& entry : std::filesystem::directory_iterator(m_settings)) {
        const std::string name = entry.path().filename().string();
        // More than 11 characters means something stands between "tessik." (7) and ".xml" (4):
        // "tessik.user.xml" has 15 and is taken, "tessik.xml" has 10 and is not.
        if (name.size() > 11 && name.compare(0, 7, "tessik.") == 0 && name.compare(name.size() - 4, 4, ".xml") == 0)
            m_userConfigs.push_back(entry.path().string());
    }
    // Done after the listing, since a directory iterator need not reflect removals made while it
    // runs.
    for (const std::string& file : m_userConfigs) std::filesystem::remove_all(file);
    std::ofstream(m_settings + "/qor.conf") << "VAR=" << m_var.Path() << "\n";
    SetToolConfig(kFullToolConfig);
}

CToolSettings::~CToolSettings()
{
    std::error_code ignored;
    for (const char* file : kSettingFiles) std::filesystem::remove(m_settings + "/" + file, ignored);
    for (const std::string& file : m_userConfigs) std::filesystem::remove_all(file, ignored);
}

void CToolSettings::SetToolConfig(const std::string& xml) const
{
    const std::string path = m_settings + "/tessik.xml";
    if (xml.empty())
        std::filesystem::remove(path);
    else
        WriteToolConfig(path, xml);
}

std::string CToolSettings::SetUserToolConfig(const std::string& user, const std::string& xml)
{
    const std::string path = m_settings + "/tessik." + user + ".xml";
    // Noted before the write, so that the destructor removes the file even when writing it throws.
    // A path noted twice does no harm, as remove_all accepts a missing one.
    m_userConfigs.push_back(path);
    if (xml.empty())
        std::filesystem::remove(path);
    else
        WriteToolConfig(path, xml);
    return path;
}

void CToolSettings::SetEnv(const std::map<std::string, std::string>& variables) const
{
    std::ofstream out(m_settings + "/env_vars.xml");
    out << "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<EnvVars Version=\"1.4\"";
    // Names and values go in unescaped, so a caller must itself escape a quote, '&' or '<'.
    for (const auto& variable : variables) out << " " << variable.first << "=\"" << variable.second << "\"";
    out << "/>\n";
}

void CToolSettings::LogStubToFile(const std::string& below) const
{
    // ${ProfilePath} is written literally, to be filled in by the reader of the configuration.
    // below is joined without a separator and so must end in '/' to name a directory: "a/" gives
    // "a/stub.log", which StubLog seeks under Profile().
    const std::string conf =
        "log4cplus.logger.stub_kestrin=INF, STUB\n"
        "log4cplus.appender.STUB=log4cplus::FileAppender\n"
        "log4cplus.appender.STUB.File=${ProfilePath}" +
        below +
        "stub.log\n"
        "log4cplus.appender.STUB.layout=log4cplus::PatternLayout\n"
        "log4cplus.appender.STUB.layout.ConversionPattern=%m%n\n";
    std::ofstream(m_settings + "/tessik.logconf") << conf;
    std::ofstream(m_settings + "/linqor.logconf") << conf;
}

std::string CToolSettings::StubLog(const std::string& below) const
{
    return test_support::ReadFile(Profile() + below + "stub.log");
}

std::string CToolSettings::Profile() const
{
    return m_var.Path() + "/lib/qor/";
}

CToolRun RunTool(const std::string& program, const std::string& arguments, const std::string& input,
                 const std::string& directory)
{
    test_support::CTempDir scratch;
    // Input from a file lets the tool read to an end of file, with no pipe to feed while its
    // output is being read.
    const std::string inputFile = scratch.Write("input", input);
    std::string command = "'" + program + "' " + arguments + " < '" + inputFile + "' 2>/dev/null";
    // A relative program path is looked up from directory. When the cd fails the tool does not
    // run, and the status is the shell's.
    if (!directory.empty()) command = "cd '" + directory + "' && " + command;
    CToolRun run = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    // -1 stands for a shell that did not exit normally, as for a failed popen. A tool ended by a
    // signal may also show as 128 plus its number, 139 for signal 11, when the shell reports it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool FrameworkLoaded()
{
    // RTLD_NOLOAD finds a library only if the process already has it, so asking loads nothing. A
    // handle found still counts as a reference, which dlclose gives back.
    void* handle = dlopen("libulmarsh.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but empty lines within are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace tessik_test
