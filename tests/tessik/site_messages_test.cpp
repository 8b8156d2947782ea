// What the tool says when a site's set-up keeps it from working: each line
// names what failed and why (the file, the system's or the parser's reason,
// the refused directory), and what to do where that is not plain.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/foreign_entry.h"
#include "common/settings_rules.h"
#include "common/user_name.h"
#include "qor_paths.h"
#include "single_run.h"
#include "support/AsNobody.h"
#include "support/SecretNames.h"
#include "support/TestSecrets.h"
#include "test_paths.h"
#include "ToolRun.h"

namespace {

using tessik_test::CToolSettings;
using tessik_test::Lines;

// Each row of the table below by its name; a row run as nobody skips by
// name where nobody cannot run.
class SiteMessages : public ::testing::TestWithParam<const char*>
{};

TEST_P(SiteMessages, EachSaysWhatFailedAndWhy)
{
    CToolSettings settings;
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor";
    const std::string envVars = directory + "/env_vars.xml";
    const std::string shared = ConfigurationPath();
    const bool nobodyRuns = test_support::CanBecomeNobody() && test_support::RunAsNobody([&] {
                                                                   return access(directory.c_str(), X_OK) == 0 ? 0 : 1;
                                                               }) == 0;
    // The settings directory and the profile as the install and the kit make
    // them, reached through directories all may search.
    ASSERT_EQ(0, chmod(directory.c_str(), 0755));
    std::filesystem::create_directories(settings.Profile());
    ASSERT_EQ(0, chmod(settings.Var().Path().c_str(), 0755));
    ASSERT_EQ(0, chmod(settings.Profile().c_str(), 01777));
    const std::string creationFailed = "Creating QOR: FAILED: -522 Ошибка при создании фабрики: ";
    const std::string detail = "Директория профиля " + settings.Profile() +
                               "1/shop/1 принадлежит другому пользователю (владелец nobody, права 0700); " +
                               kAnotherUsersTerminal;
    // The user's own terminal, whose "base" another user made: the line's
    // repair is the fix, no other user's check.
    const std::string ownTerminals = "Директория профиля " + settings.Profile() +
                                     "1/shop/1/base принадлежит другому пользователю (владелец nobody, права "
                                     "0777); чтобы исправить, выполните: /sbin/qor-repair /var/lib/qor root=1/shop/1";
    struct CRow
    {
        std::string name;
        const char* what;
        bool asNobody;
        std::function<void()> prepare;
        std::vector<std::string> lines;  // one after the other in the output
    };
    const std::vector<CRow> rows = {
        {"EnvVarsAnotherUserCannotRead",
         "env_vars.xml another user cannot read",
         true,
         [&] {
             settings.SetEnv({});
             ASSERT_EQ(0, chmod(envVars.c_str(), 0600));
         },
         {creationFailed + "Ошибка при загрузке файла конфигурации " + envVars + " Отказано в доступе"}},
        {"NoEnvVarsInADirectoryAnotherUserCannotWrite",
         "no env_vars.xml, and a directory another user cannot write",
         true,
         [&] { std::filesystem::remove(envVars); },
         {creationFailed + "Ошибка при сохранении файла " + envVars + ": Отказано в доступе"}},
        {"EnvVarsWithAQuoteMissing",
         "env_vars.xml with a quote missing",
         false,
         [&] { std::ofstream(envVars) << "<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.3 Terminal=\"1\"/>"; },
         {creationFailed + "Ошибка при загрузке файла конфигурации " + envVars +
          " Error reading Attributes. [строка 2, столбец 33]"}},
        {"EnvVarsWithASecondTopLevelElement",
         "env_vars.xml with a second top-level element, which the move refuses too",
         false,
         [&] {
             std::ofstream(envVars) << "<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.4\"/>\n<EnvVars KeyPassword=\""
                                    << test_support::kKeyPassword << "\"/>\n";
         },
         {creationFailed + "Ошибка при загрузке файла конфигурации " + envVars +
          " второй корневой элемент EnvVars [строка 3, столбец 1]: корневой элемент в файле XML должен быть один, "
          "удалите лишний"}},
        {"NoOwnSettingsAndASharedOneItCannotRead",
         "no settings file of the user's own, and a shared one it cannot read",
         true,
         [&] {
             settings.SetEnv({});
             ASSERT_EQ(0, chmod(envVars.c_str(), 0644));
             ASSERT_EQ(0, chmod(shared.c_str(), 0600));
         },
         {"Error on loading configuration file " + ConfigurationPath("nobody") + ": Нет такого файла или каталога; " +
          shared + ": Отказано в доступе"}},
        {"OwnSettingsAnotherUserOwns",
         "the user's own settings, another user's: what that one wrote is never made trusted by a command; root "
         "sets it aside and writes it anew, as the README's step 6 does",
         true,
         [&] {
             settings.SetEnv({});
             ASSERT_EQ(0, chmod(envVars.c_str(), 0644));
             const std::string own = settings.SetUserToolConfig("nobody", tessik_test::kFullToolConfig);
             ASSERT_EQ(0, chown(own.c_str(), 1, 1));
         },
         {"Error on loading configuration file " + ConfigurationPath("nobody") + ": Файл настроек пользователя " +
          ConfigurationPath("nobody") + " (владелец " + UserName(1) +
          ", права 0600): он должен принадлежать root или пользователю nobody и быть закрыт для записи группе и "
          "остальным; не используется и оставлено как есть; " +
          SettingsWords(SettingsRuleOf(EntryName::UserSettings)->anotherRu, "nobody", UserName(1))}},
        {"ATerminalOfAnotherUsers",
         "a terminal of another user's",
         false,
         [&] {
             settings.SetEnv({{"StubInitResult", "-593"}, {"StubInitDetail", detail}});
         },
         {"QOR Initialization: FAILED (stub error -593): " + detail,
          "A terminal's directory is its user's alone: check this terminal as the user whose it is (qor-repair --as "
          "USER "
          "tessik), or name a terminal of this user's own in " +
              shared + "; tessik -logs needs no terminal"}},
        {"ATerminalsBaseOfAnotherUsers",
         "another user's base in the user's own terminal",
         false,
         [&] {
             settings.SetEnv({{"StubInitResult", "-593"}, {"StubInitDetail", ownTerminals}});
         },
         {"QOR Initialization: FAILED (stub error -593): " + ownTerminals}},
    };
    const passwd* nobody = getpwnam("nobody");
    const auto found = std::find_if(rows.begin(), rows.end(), [](const CRow& row) { return row.name == GetParam(); });
    ASSERT_NE(rows.end(), found) << GetParam();
    const CRow& row = *found;
    SCOPED_TRACE(row.what);
    if (row.asNobody && !nobodyRuns) GTEST_SKIP() << "needs root and the user nobody, who must reach " << directory;
    settings.SetToolConfig(tessik_test::kFullToolConfig);
    row.prepare();
    // The C library's texts in Russian whatever the caller's language list.
    const std::string tool = "-u LANGUAGE '" + std::string(TESSIK_STUB) + "'";
    const std::string user = row.asNobody ? "--reuid=" + std::to_string(nobody->pw_uid) +
                                                " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups env "
                                          : "";
    const auto run = tessik_test::RunTool(row.asNobody ? "setpriv" : "env", user + tool);
    const auto lines = Lines(run.output);
    const auto first = std::find(lines.begin(), lines.end(), row.lines.front());
    const auto last = first + std::min(row.lines.size(), size_t(lines.end() - first));
    EXPECT_EQ(row.lines, std::vector<std::string>(first, last)) << run.output;
    // Only another user's terminal is said to be checked as that user.
    const std::string hint = "A terminal's directory is its user's alone";
    EXPECT_EQ(std::any_of(row.lines.begin(), row.lines.end(),
                          [&](const std::string& line) { return line.compare(0, hint.size(), hint) == 0; }),
              run.output.find(hint) != std::string::npos)
        << run.output;
    // A kit not created is not said to be.
    if (row.lines.front().compare(0, 12, "Creating QOR") == 0) {
        EXPECT_FALSE(tessik_test::HasLine(lines, "Creating QOR: OK")) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Site, SiteMessages,
                         ::testing::Values("EnvVarsAnotherUserCannotRead",
                                           "NoEnvVarsInADirectoryAnotherUserCannotWrite", "EnvVarsWithAQuoteMissing",
                                           "EnvVarsWithASecondTopLevelElement",
                                           "NoOwnSettingsAndASharedOneItCannotRead", "OwnSettingsAnotherUserOwns",
                                           "ATerminalOfAnotherUsers", "ATerminalsBaseOfAnotherUsers"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A mistyped attribute of the tool's settings file and a number that does
// not read are each said, with the file and what is used; the value only of
// a setting the kit reads that is no password.
TEST(SiteSettings, MistypedSettingsAreSaid)
{
    CToolSettings settings;
    settings.SetToolConfig(
        "<QOR><Init Termnal=\"2\" Location=\"shop\" PartnerID=\"1O\" ProxyPort=\"80O8\" "
        "KeyPasword=\"" +
        std::string(test_support::kKeyPassword) + "\"/></QOR>");
    const auto run = tessik_test::RunTool(TESSIK_STUB, "");
    const auto lines = Lines(run.output);
    const std::string file = "Warning: " + ConfigurationPath() + ": ";
    for (const std::string& line :
         {file + "unknown attribute Termnal=\"********\" is not used (the nearest known one: Terminal)",
          file + "ProxyPort=\"80O8\" is not a number, 80 is used", file + "PartnerID=\"1O\" is not a number, 1 is used",
          file + "unknown attribute KeyPasword=\"********\" is not used (the nearest known one: KeyPassword)",
          std::string("Warning: Terminal attribute not found")})
        EXPECT_TRUE(tessik_test::HasLine(lines, line)) << line << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(test_support::kKeyPassword));
}

// The tool's lines about its settings file mask the values the rule of
// secrets takes, every name the kit does not know among them: an unknown
// attribute's, and each name that may be a password's in a file others may
// read is named, never shown.
TEST(SiteSettings, EveryNameTheRuleTakesIsMasked)
{
    CToolSettings settings;
    std::string attributes;
    for (const auto& row : test_support::kSecretNames)
        attributes += std::string(" ") + row.name + "=\"" + (row.secret ? test_support::kKeyPassword : "shown") + "\"";
    settings.SetToolConfig("<QOR><Init" + attributes + "/></QOR>");
    ASSERT_EQ(0, chmod(ConfigurationPath().c_str(), 0644));
    const auto run = tessik_test::RunTool(TESSIK_STUB, "");
    const auto lines = Lines(run.output);
    const std::string file = "Warning: " + ConfigurationPath() + ": ";
    // The tool's own settings, which no line shows.
    const std::set<std::string> settingsOfTheTool = {"KeyPassword", "ProxyUserPass", "Terminal", "ProxyUserId",
                                                     "KeyFilePath"};
    const auto said = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    for (const auto& row : test_support::kSecretNames) {
        SCOPED_TRACE(row.name);
        const std::string unknown = file + "unknown attribute " + row.name + "=\"" +
                                    (row.secret ? "********" : "shown") + "\" is not used (the nearest known one: ";
        EXPECT_EQ(settingsOfTheTool.count(row.name) != 0 ? 0 : 1, said(unknown)) << run.output;
        EXPECT_EQ(
            test_support::IsPasswordRow(row.name) ? 1 : 0,
            said(file + "the password " + row.name + " is in a file group or others may read (mode 0644): chmod 600 "))
            << run.output;
    }
    EXPECT_EQ(std::string::npos, run.output.find(test_support::kKeyPassword)) << run.output;
}

}  // namespace
