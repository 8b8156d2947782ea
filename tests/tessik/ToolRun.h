// What the diagnostic tool's tests share: the build's "qor" settings set up
// for one test (its own VAR directory, the tool's configuration file, the
// stand-in core's results) and runs of the tool as a program.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tessik_test {

// The tool's configuration file with every setting.
extern const std::string kFullToolConfig;

// Writes QOR_SYSCONFDIR/qor/qor.conf (VAR = a fresh directory) and the
// tool's configuration file kFullToolConfig; removes both, env_vars.xml, the
// ".logconf" files and the users' own configuration files it wrote again
// when it goes.
class CToolSettings
{
public:
    CToolSettings();
    ~CToolSettings();
    CToolSettings(const CToolSettings&) = delete;
    CToolSettings& operator=(const CToolSettings&) = delete;

    // Replaces the tool's configuration file (0600, as a site keeps it); an
    // empty text removes it.
    void SetToolConfig(const std::string& xml) const;
    // The same for the configuration file of user ("tessik.<user>.xml"); its path.
    std::string SetUserToolConfig(const std::string& user, const std::string& xml);
    // env_vars.xml of version 1.4 with these variables (the stand-in core
    // reads StubInitResult, StubInitDetail (GetLastErrorMessage of a failed
    // Init), StubUnInitResult, StubEchoResult, StubEchoDelayMs and
    // StubVersion).
    void SetEnv(const std::map<std::string, std::string>& variables) const;
    // The stand-in core's lines ("Init terminal 3", "Terminal=3") go to the
    // file StubLog reads, in runs of the tool as a program: stub.log in the
    // profile's directory below, "" for the profile itself.
    void LogStubToFile(const std::string& below = "") const;
    std::string StubLog(const std::string& below = "") const;

    // The profile directory: VAR + "/lib/qor/".
    std::string Profile() const;
    const test_support::CTempDir& Var() const { return m_var; }

private:
    std::string m_settings;
    std::vector<std::string> m_userConfigs;
    test_support::CTempDir m_var;
};

struct CToolRun
{
    int status;
    std::string output;
};

// Runs program with arguments (a shell text) in directory (the current one
// when empty), input on its standard input; its exit status and standard
// output (the tool's standard error, log4cplus's complaints, is dropped).
CToolRun RunTool(const std::string& program, const std::string& arguments, const std::string& input = "",
                 const std::string& directory = "");

// Whether libulmarsh.so.1 is loaded in this process.
bool FrameworkLoaded();

std::vector<std::string> Lines(const std::string& text);
// Whether line is one of lines.
bool HasLine(const std::vector<std::string>& lines, const std::string& line);

}  // namespace tessik_test
