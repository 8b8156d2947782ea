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
#include <string>
#include <vector>

#include "qor_paths.h"
#include "single_run.h"
#include "support/AsNobody.h"
#include "ToolRun.h"

namespace {

using tessik_test::CToolSettings;
using tessik_test::Lines;

TEST(SiteMessages, EachSaysWhatFailedAndWhy)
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
    const std::string creationFailed = "Creating QOR: FAILED (-522 Ошибка при создании фабрики: ";
    const std::string detail = "Директория профиля " + settings.Profile() +
                               "1/shop/1 принадлежит другому пользователю (владелец 65534, права 0700)";
    struct CRow
    {
        const char* what;
        bool asNobody;
        std::function<void()> prepare;
        std::vector<std::string> lines;  // one after the other in the output
    };
    const std::vector<CRow> rows = {
        {"env_vars.xml another user cannot read",
         true,
         [&] {
             settings.SetEnv({});
             ASSERT_EQ(0, chmod(envVars.c_str(), 0600));
         },
         {creationFailed + "Ошибка при загрузке файла конфигурации " + envVars + " Отказано в доступе)"}},
        {"no env_vars.xml, and a directory another user cannot write",
         true,
         [&] { std::filesystem::remove(envVars); },
         {creationFailed + "Ошибка при сохранении файла " + envVars + ": Отказано в доступе)"}},
        {"env_vars.xml with a quote missing",
         false,
         [&] { std::ofstream(envVars) << "<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.3 Terminal=\"1\"/>"; },
         {creationFailed + "Ошибка при загрузке файла конфигурации " + envVars +
          " Error reading Attributes. [строка 2, столбец 33])"}},
        {"no settings file of the user's own, and a shared one it cannot read",
         true,
         [&] {
             settings.SetEnv({});
             ASSERT_EQ(0, chmod(envVars.c_str(), 0644));
             ASSERT_EQ(0, chmod(shared.c_str(), 0600));
         },
         {"Error on loading configuration file " + ConfigurationPath("nobody") + " (Нет такого файла или каталога); " +
          shared + " (Отказано в доступе)"}},
        {"a terminal of another user's",
         false,
         [&] {
             settings.SetEnv({{"StubInitResult", "-593"}, {"StubInitDetail", detail}});
         },
         {"QOR Initialization: FAILED (stub error -593 [" + detail + "])",
          "A terminal's directory is its user's alone: check this terminal as the user whose it is (runuser -u USER "
          "-- tessik), or name a terminal of this user's own in " +
              shared + "; tessik -logs needs no terminal"}},
    };
    const passwd* nobody = getpwnam("nobody");
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.asNobody && !nobodyRuns) continue;
        settings.SetToolConfig(tessik_test::kFullToolConfig);
        row.prepare();
        // The C library's texts in Russian whatever the caller's language list.
        const std::string tool = "-u LANGUAGE '" + std::string(TESSIK_STUB) + "'";
        const std::string user = row.asNobody
                                     ? "--reuid=" + std::to_string(nobody->pw_uid) +
                                           " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups env "
                                     : "";
        const auto run = tessik_test::RunTool(row.asNobody ? "setpriv" : "env", user + tool);
        const auto lines = Lines(run.output);
        const auto first = std::find(lines.begin(), lines.end(), row.lines.front());
        const auto last = first + std::min(row.lines.size(), size_t(lines.end() - first));
        EXPECT_EQ(row.lines, std::vector<std::string>(first, last)) << run.output;
        // A kit not created is not said to be.
        if (row.lines.front().compare(0, 12, "Creating QOR") == 0) {
            EXPECT_FALSE(tessik_test::HasLine(lines, "Creating QOR: OK")) << run.output;
        }
    }
}

}  // namespace
