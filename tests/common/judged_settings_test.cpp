// The settings every kit reads, judged through the door before a byte of
// them is read, whoever runs the kit: whose they may be, who may write
// them, and the command a refusal gives.
#include "common/judged_settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/repair_command.h"
#include "qor_paths.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"

namespace {

using test_support::CTempDir;

struct Case
{
    const char* what;
    EntryName kind;
    const char* owner;  // whose the file is
    mode_t mode;
    const char* reader;  // who runs the kit
    // Empty: the kit reads it; else each of these (with $ for the path as a
    // command word) is in the refusal's line.
    std::vector<std::string> refused;
};

// Whether each of words, $ made the path's word, is in line.
bool Says(const std::string& line, const std::vector<std::string>& words, const std::string& word)
{
    for (std::string expected : words) {
        for (size_t at = expected.find('$'); at != std::string::npos; at = expected.find('$', at + word.size()))
            expected.replace(at, 1, word);
        if (line.find(expected) == std::string::npos) return false;
    }
    return true;
}

// 0 when the kit of whoever runs it reads the file at path as row says.
int Judged(const std::string& path, const Case& row)
{
    KitEntry entry;
    std::string line;
    const SettingsFound found = OpenJudgedSettings(path, row.kind, &entry, &line);
    std::string text;
    if (row.refused.empty()) return found == SettingsFound::Opened && ReadJudgedSettings(entry.fd, &text) ? 0 : 1;
    // A chown would make trusted what another could have written.
    const bool said = found == SettingsFound::Refused && entry.fd < 0 && Says(line, row.refused, ShellWord(path)) &&
                      line.find("chown") == std::string::npos &&
                      (line.find("выполните") == std::string::npos || row.refused.back().find("выполните") == 0);
    if (!said) std::fprintf(stderr, "%s: %s\n", row.what, line.c_str());
    return said ? 0 : 1;
}

TEST(JudgedSettings, AreReadOnlyWhenNoOneButTheirOwnersMayHaveWrittenThem)
{
    if (!test_support::CanBecomeNobody() || getpwnam("daemon") == nullptr)
        GTEST_SKIP() << "needs root and the users nobody and daemon";
    const std::string writable = "доступен на запись группе или остальным";
    const std::string rootAlone = "должен принадлежать root и быть закрыт для записи группе и остальным";
    // What another could have written is set aside by the move, root's own
    // text put in its place: no command makes it trusted.
    const std::string setAside = "администратор откладывает его целиком";
    const std::string repair = RepairWord(QOR_REPAIR_PROGRAM);
    const Case cases[] = {
        {"root's, read by root", EntryName::SharedSettings, "root", 0644, "root", {}},
        {"root's, read by a user", EntryName::SharedSettings, "root", 0644, "nobody", {}},
        {"root's, others may write: root's start",
         EntryName::SharedSettings,
         "root",
         0666,
         "root",
         {writable, "проверьте его содержимое", "выполните: chmod go-w $"}},
        {"root's, others may write: a user's start",
         EntryName::SharedSettings,
         "root",
         0620,
         "nobody",
         {writable, "выполните: chmod go-w $"}},
        {"a user's own, at its start",
         EntryName::SharedSettings,
         "nobody",
         0644,
         "nobody",
         {"(владелец nobody, права 0644)", rootAlone, setAside, "ставит на его место текст root"}},
        {"a user's, at root's start", EntryName::SharedSettings, "nobody", 0600, "root", {rootAlone, setAside}},
        {"another user's, open to all", EntryName::SharedSettings, "daemon", 0666, "nobody", {rootAlone, setAside}},
        {"a user's own settings", EntryName::UserSettings, "nobody", 0600, "nobody", {}},
        {"a user's settings of root's", EntryName::UserSettings, "root", 0644, "nobody", {}},
        {"a user's settings another user owns",
         EntryName::UserSettings,
         "daemon",
         0644,
         "nobody",
         {"root или пользователю nobody", setAside, "пишет заново, как шаг 6 README"}},
        {"a user's own settings others may write",
         EntryName::UserSettings,
         "nobody",
         0602,
         "nobody",
         {writable, "выполните: " + repair + " --as nobody chmod go-w $"}},
        {"root's CA file", EntryName::CaFile, "root", 0644, "nobody", {}},
        {"a user's CA file, at another user's start",
         EntryName::CaFile,
         "nobody",
         0644,
         "daemon",
         {"файл сертификатов CA должен принадлежать root", setAside}},
        {"a user's CA file, at its own start",
         EntryName::CaFile,
         "nobody",
         0644,
         "nobody",
         {"файл сертификатов CA должен принадлежать root", setAside}},
        // A user's own settings may name any file: root's gets no command,
        // nor one of the user's that a CA file must not be.
        {"root's CA file a user's settings chose", EntryName::UsersCaFile, "root", 0644, "nobody", {}},
        {"root's file others may write that a user's settings chose",
         EntryName::UsersCaFile,
         "root",
         0664,
         "nobody",
         {writable, "укажите в настройках пользователя nobody файл сертификатов CA, принадлежащий root"}},
        {"another user's key a user's settings chose as its CA file",
         EntryName::UsersCaFile,
         "daemon",
         0400,
         "nobody",
         {"файл сертификатов CA должен принадлежать root", "укажите в настройках пользователя nobody"}},
        {"a system file of root's and a group's, 0664, a user's settings chose as its key",
         EntryName::UsersKeyFile,
         "root",
         0664,
         "nobody",
         {writable, "укажите в настройках пользователя nobody файл ключа"}},
        {"a user's own key open to a group's writes",
         EntryName::UsersKeyFile,
         "nobody",
         0660,
         "nobody",
         {writable, "выполните: " + repair + " --as nobody chmod go= $"}},
        {"another user's key a user's settings chose",
         EntryName::UsersKeyFile,
         "daemon",
         0400,
         "nobody",
         {"это ключ пользователя daemon"}},
        {"a user's own CA file its settings chose",
         EntryName::UsersCaFile,
         "nobody",
         0644,
         "nobody",
         {"файл сертификатов CA должен принадлежать root", "укажите в настройках пользователя nobody"}},
    };
    CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    int n = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = dir / ("settings-" + std::to_string(++n) + ".conf");
        std::ofstream(path) << "VAR=/var\n";
        const struct passwd* owner = getpwnam(row.owner);
        ASSERT_NE(nullptr, owner);
        ASSERT_EQ(0, chown(path.c_str(), owner->pw_uid, owner->pw_gid));
        ASSERT_EQ(0, chmod(path.c_str(), row.mode));
        const std::string reader = row.reader;
        const int result =
            reader == "root" ? Judged(path, row) : test_support::RunAsUser(reader, [&] { return Judged(path, row); });
        EXPECT_EQ(0, result);
    }
}

}  // namespace
