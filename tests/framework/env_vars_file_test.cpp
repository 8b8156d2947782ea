// The profile's env_vars.xml: created, merged on a version change, left alone
// at the same version, never lost by a failed write.
#include "common/system_text.h"
#include "common/user_name.h"
#include "common/xml_document.h"
#include "env_vars_file.h"
#include "qor_paths.h"
#include "support/DeepXml.h"
#include "support/LogCapture.h"
#include "support/SecretNames.h"
#include "support/SecretSettingsFile.h"
#include "support/TestSecrets.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "xml_merge.h"

#include <boost/filesystem.hpp>
#include <fstream>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

using test_support::CLogCapture;
using test_support::CTempDir;
using ulmarsh::CEnvVarsFile;

namespace {

const std::string kDefaultText = std::string(
                                     "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
                                     "<EnvVars Version=\"1.4\" ConnectTimeout=\"30\" RowLimit=\"100\" KeyPassword=\"") +
                                 test_support::kKeyPassword + "\" />";
const char* const kDefault = kDefaultText.c_str();

std::string Printed(const char* text)
{
    TiXmlDocument doc;
    doc.Parse(text);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

// Makes directory and file permissions bind this process even when it runs
// as root: the capabilities that override them leave its effective set.
bool DropPermissionOverrides()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    return syscall(SYS_capset, &header, data) == 0;
}

class EnvVarsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = boost::filesystem;
        profile = fs::unique_path("envtest-%%%%-%%%%").string();
        dir = std::string(QOR_SYSCONFDIR) + "/" + profile + "/";
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(dir, ignored);
    }

    std::string Path() const { return dir + "env_vars.xml"; }
    void WriteFile(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
    std::string ReadSecond() const
    {
        std::ifstream in(dir + "second.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string ReadFile() const
    {
        std::ifstream in(Path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Files of the profile directory other than env_vars.xml.
    int StrayFiles() const
    {
        int n = 0;
        for (auto& e : boost::filesystem::directory_iterator(dir)) n += e.path().filename() != "env_vars.xml";
        return n;
    }
    // A root attribute of the file as it is now; "<none>" when absent.
    std::string Attr(const char* name) const
    {
        TiXmlDocument doc;
        doc.LoadFile(Path().c_str());
        const char* value = doc.RootElement() ? doc.RootElement()->Attribute(name) : nullptr;
        return value ? value : "<none>";
    }

    struct stat Stat() const
    {
        struct stat st = {};
        EXPECT_EQ(0, stat(Path().c_str(), &st));
        return st;
    }

    std::string profile;
    std::string dir;
};

TEST_F(EnvVarsFile, PathIsUnderTheSettingsDirectory)
{
    EXPECT_EQ(std::string(QOR_SYSCONFDIR) + "/" + profile + "/env_vars.xml", CEnvVarsFile(profile).GetPath());
}

TEST_F(EnvVarsFile, MissingFileIsCreatedFromTheDefault)
{
    CLogCapture log;
    CEnvVarsFile file(profile);
    ASSERT_TRUE(file.Prepare(kDefault));
    EXPECT_EQ(Printed(kDefault), ReadFile());
    struct stat st;
    ASSERT_EQ(0, stat(Path().c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(1, log.Count("Создание нового файла " + Path(), 20000));
    EXPECT_EQ(1, log.Count("Файл успешно создан", 20000));
    EXPECT_EQ(0, StrayFiles());

    CEnvVarsFile::Variables vars;
    ASSERT_TRUE(file.ReadVariables(vars));
    CEnvVarsFile::Variables expected = {
        {"Version", "1.4"}, {"ConnectTimeout", "30"}, {"RowLimit", "100"}, {"KeyPassword", test_support::kKeyPassword}};
    EXPECT_EQ(expected, vars);
}

TEST_F(EnvVarsFile, OlderVersionIsMergedKeepingLocalValues)
{
    WriteFile("<EnvVars Version=\"1.3\" ConnectTimeout=\"99\" Own=\"mine\"><site id=\"7\"/></EnvVars>");
    CLogCapture log;
    ASSERT_TRUE(CEnvVarsFile(profile).Prepare(kDefault));
    EXPECT_EQ("1.4", Attr("Version"));
    EXPECT_EQ("99", Attr("ConnectTimeout"));
    EXPECT_EQ("100", Attr("RowLimit"));
    EXPECT_EQ("mine", Attr("Own"));
    EXPECT_NE(std::string::npos, ReadFile().find("<site id=\"7\" />"));
    EXPECT_EQ(0u, ReadFile().find("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>"));
    EXPECT_EQ(1, log.Count("Файл успешно обновлен", 20000));
    EXPECT_EQ(0, StrayFiles());
}

TEST_F(EnvVarsFile, HigherVersionIsWrittenWithTheDefaultsVersion)
{
    WriteFile("<EnvVars Version=\"2.0\" ConnectTimeout=\"99\"/>");
    ASSERT_TRUE(CEnvVarsFile(profile).Prepare(kDefault));
    EXPECT_EQ("1.4", Attr("Version"));
    EXPECT_EQ("99", Attr("ConnectTimeout"));
}

TEST_F(EnvVarsFile, SameVersionIsLeftUntouched)
{
    const std::string original = "<EnvVars Version=\"1.4\" ConnectTimeout=\"99\"/>";
    WriteFile(original);
    struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, Path().c_str(), old, 0));
    CLogCapture log;
    ASSERT_TRUE(CEnvVarsFile(profile).Prepare(kDefault));
    EXPECT_EQ(original, ReadFile());
    struct stat st;
    ASSERT_EQ(0, stat(Path().c_str(), &st));
    EXPECT_EQ(1000000, st.st_mtim.tv_sec);
    EXPECT_EQ(1, log.Count("Файл не нуждается в обновлении", 20000));
}

TEST_F(EnvVarsFile, ParseFailuresAreReported)
{
    struct Case
    {
        const char* existing;  // NULL: no file
        const char* defaults;
        std::string message;
    };
    const Case cases[] = {
        {nullptr, "", "Ошибка при разборе умолчательного файла конфигурации env_vars.xml "},
        {nullptr, "<EnvVars", "Ошибка при разборе умолчательного файла конфигурации env_vars.xml "},
        {"<EnvVars Version='1'/>", "<EnvVars", "Ошибка при загрузке умолчательного файла конфигурации env_vars.xml "},
        {"<EnvVars", kDefault, "Ошибка при загрузке файла конфигурации " + Path() + " "},
        {"<?xml version='1.0'?><!-- no root -->", kDefault, "Ошибка при загрузке файла конфигурации " + Path() + " "},
    };
    for (const Case& c : cases) {
        boost::filesystem::remove(Path());
        if (c.existing) WriteFile(c.existing);
        CLogCapture log;
        EXPECT_FALSE(CEnvVarsFile(profile).Prepare(c.defaults)) << c.message;
        EXPECT_EQ(1, log.Count(c.message, 40000)) << log.All();
        if (c.existing)
            EXPECT_EQ(c.existing, ReadFile());
        else
            EXPECT_FALSE(boost::filesystem::exists(Path()));
    }
}

TEST_F(EnvVarsFile, MissingDirectoryFailsTheWrite)
{
    CEnvVarsFile file(profile + "-absent");
    CLogCapture log;
    EXPECT_FALSE(file.Prepare(kDefault));
    EXPECT_EQ(1, log.Count("Ошибка при сохранении файла " + file.GetPath(), 40000));
}

// The write runs in a child process whose file size limit makes it fail
// half-way: the previous file must survive whole.
TEST_F(EnvVarsFile, FailedWriteLeavesTheFileIntact)
{
    const std::string original = "<EnvVars Version=\"1.0\" ConnectTimeout=\"99\"/>";
    WriteFile(original);
    std::string big = "<EnvVars Version=\"1.4\"";
    for (int i = 0; i < 200; ++i) big += " Var" + std::to_string(i) + "=\"value\"";
    big += "/>";

    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {256, 256};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(CEnvVarsFile(profile).Prepare(big.c_str()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_EQ(original, ReadFile());
    EXPECT_EQ(0, StrayFiles());
}

// The file replaced on an update keeps what an administrator gave the old
// one. Giving a file away needs root; otherwise owner and group stay ours.
// Every user's kit reads it, so it stays root's: another owner's is
// refused before it is read.
TEST_F(EnvVarsFile, UpdateKeepsOwnerGroupAndMode)
{
    WriteFile("<EnvVars Version=\"1.3\" ConnectTimeout=\"99\"/>");
    const bool root = geteuid() == 0;
    const uid_t owner = geteuid();
    const gid_t group = root ? 8765 : getegid();
    ASSERT_EQ(0, chown(Path().c_str(), owner, group));
    ASSERT_EQ(0, chmod(Path().c_str(), 0604));
    const ino_t before = Stat().st_ino;

    ASSERT_TRUE(CEnvVarsFile(profile).Prepare(kDefault));
    const struct stat st = Stat();
    EXPECT_EQ("1.4", Attr("Version"));
    EXPECT_EQ("99", Attr("ConnectTimeout"));
    EXPECT_NE(before, st.st_ino) << "replaced through a temporary file";
    EXPECT_EQ(owner, st.st_uid);
    EXPECT_EQ(group, st.st_gid);
    EXPECT_EQ(0604u, st.st_mode & 07777);
    EXPECT_EQ(0, StrayFiles());
}

// A settings directory the writer may not add files to: a writable file is
// rewritten in place, a read-only one is left as it was, and so is one that
// another name links to or that others may write: what is written in place
// reaches every name of it. The write runs in a child without the
// capabilities that let root ignore permissions.
TEST_F(EnvVarsFile, ClosedDirectoryRewritesAWritableFileInPlace)
{
    struct Case
    {
        mode_t fileMode;
        bool written;
        bool linked;  // another name links to it
    };
    const std::string original = "<EnvVars Version=\"1.3\" ConnectTimeout=\"99\"/>";
    for (const Case& c :
         {Case{0644, true, false}, Case{0444, false, false}, Case{0644, false, true}, Case{0666, false, false}}) {
        SCOPED_TRACE(std::to_string(c.fileMode) + (c.linked ? " linked" : ""));
        WriteFile(original);
        if (c.linked) {
            ASSERT_EQ(0, link(Path().c_str(), (dir + "second.xml").c_str()));
        }
        ASSERT_EQ(0, chmod(Path().c_str(), c.fileMode));
        const ino_t before = Stat().st_ino;
        ASSERT_EQ(0, chmod(dir.c_str(), 0555));
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) _exit(!DropPermissionOverrides() ? 2 : CEnvVarsFile(profile).Prepare(kDefault) ? 0 : 3);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_EQ(0, chmod(dir.c_str(), 0755));
        chmod(Path().c_str(), 0644);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(c.written ? 0 : 3, WEXITSTATUS(status)) << std::oct << c.fileMode;
        EXPECT_EQ(c.written ? "1.4" : "1.3", Attr("Version"));
        EXPECT_EQ("99", Attr("ConnectTimeout"));
        EXPECT_EQ(before, Stat().st_ino);
        if (c.linked) {
            EXPECT_EQ(original, ReadSecond()) << "another name is never written";
            ASSERT_EQ(0, unlink((dir + "second.xml").c_str()));
        }
        EXPECT_EQ(0, StrayFiles());
    }
}

// Why the file could not be prepared, for the host to say: what could not
// be done to the file, and the system's reason or the parser's with its
// line and column; a missing file that cannot be made reads otherwise than
// one that cannot be read. Each case runs in a child without the
// capabilities that let root ignore permissions.
TEST_F(EnvVarsFile, FailureSaysWhatFailedAndWhy)
{
    const std::string loading = "Ошибка при загрузке файла конфигурации " + Path() + " ";
    const std::string saving = "Ошибка при сохранении файла " + Path() + ": ";
    struct Case
    {
        const char* what;
        const char* file;  // NULL: none; "": a directory at the path
        mode_t fileMode;
        mode_t dirMode;
        std::string failure;  // "": prepared
    };
    const Case cases[] = {
        {"file it cannot read", "<EnvVars Version=\"1.3\"/>", 0200, 0755, loading + ErrnoText(EACCES)},
        {"directory it cannot write, no file", nullptr, 0, 0555, saving + ErrnoText(EACCES)},
        {"directory it cannot write, read-only file", "<EnvVars Version=\"1.3\"/>", 0444, 0555,
         saving + ErrnoText(EACCES)},
        {"directory at the path", "", 0, 0755, loading + ErrnoText(EISDIR)},
        {"a quote missing", "<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.3 Terminal=\"1\"/>", 0644, 0755,
         loading + "Error reading Attributes. [строка 2, столбец 33]"},
        {"a second top-level element",
         "<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.3\"/>\n  <EnvVars Terminal=\"1\"/>", 0644, 0755,
         loading +
             "второй корневой элемент EnvVars [строка 3, столбец 3]: корневой элемент в файле XML должен быть один, "
             "удалите лишний"},
        {"file it can update", "<EnvVars Version=\"1.3\"/>", 0644, 0755, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::filesystem::remove_all(Path());
        if (c.file != nullptr && *c.file == '\0') boost::filesystem::create_directory(Path());
        if (c.file != nullptr && *c.file != '\0') {
            WriteFile(c.file);
            ASSERT_EQ(0, chmod(Path().c_str(), c.fileMode));
        }
        ASSERT_EQ(0, chmod(dir.c_str(), c.dirMode));
        int pipeFds[2];
        ASSERT_EQ(0, pipe(pipeFds));
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            close(pipeFds[0]);
            if (!DropPermissionOverrides()) _exit(2);
            std::string failure = "not told";
            const bool prepared = CEnvVarsFile(profile).Prepare(kDefault, &failure);
            const bool written = write(pipeFds[1], failure.data(), failure.size()) == ssize_t(failure.size());
            _exit(written && prepared == failure.empty() ? 0 : 3);
        }
        close(pipeFds[1]);
        std::string failure;
        char buffer[512];
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, size_t(n));
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_EQ(0, chmod(dir.c_str(), 0755));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_EQ(c.failure, failure);
    }
    std::string failure;
    EXPECT_FALSE(CEnvVarsFile(profile + "-absent").Prepare(kDefault, &failure));
    EXPECT_EQ("Ошибка при сохранении файла " + CEnvVarsFile(profile + "-absent").GetPath() + ": " + ErrnoText(ENOENT),
              failure)
        << "missing directory";
}

TEST_F(EnvVarsFile, LinkAtThePathIsReplacedNotFollowed)
{
    CTempDir other;
    const std::string victim = other.Write("victim.xml", "<EnvVars Version=\"0\"/>");
    ASSERT_EQ(0, symlink(victim.c_str(), Path().c_str()));
    ASSERT_TRUE(CEnvVarsFile(profile).Prepare(kDefault));
    EXPECT_EQ("<EnvVars Version=\"0\"/>", other.Read("victim.xml"));
    EXPECT_FALSE(boost::filesystem::is_symlink(Path()));
}

TEST_F(EnvVarsFile, LoggedContentMasksPasswords)
{
    WriteFile(std::string("<EnvVars Version=\"1.4\" KeyPassword=\"") + test_support::kKeyPassword +
              "\" ProxyUserPass=\"" + test_support::kProxyUserPass + "\" Terminal=\"T1\"/>");
    CLogCapture log;
    CEnvVarsFile::Variables vars;
    ASSERT_TRUE(CEnvVarsFile(profile).ReadVariables(vars));
    EXPECT_EQ(4u, vars.size());
    EXPECT_EQ(1, log.Count("Содержимое env_vars.xml\n", 20000));
    EXPECT_EQ(1, log.Count("Terminal=\"T1\""));
    EXPECT_EQ(0, log.Count(test_support::kKeyPassword));
    EXPECT_EQ(0, log.Count(test_support::kProxyUserPass));
}

// Every attribute the rule of secrets takes is masked in the content
// logged, every name the kit does not know among them; the others are
// shown. In a file others may read, each name that may be a password's is
// named in a WAR line, and no other.
TEST_F(EnvVarsFile, LoggedContentMasksEveryNameTheRuleTakes)
{
    std::string attributes;
    for (const auto& row : test_support::kSecretNames)
        attributes += std::string(" ") + row.name + "=\"" + (row.secret ? test_support::kKeyPassword : "shown") + "\"";
    WriteFile("<EnvVars Version=\"1.4\"" + attributes + "/>");
    ASSERT_EQ(0, chmod(Path().c_str(), 0644));
    CLogCapture log;
    CEnvVarsFile::Variables vars;
    ASSERT_TRUE(CEnvVarsFile(profile).ReadVariables(vars));
    for (const auto& row : test_support::kSecretNames) {
        const std::string shown = std::string(" ") + row.name + "=\"" + (row.secret ? "********" : "shown") + "\"";
        EXPECT_EQ(1, log.Count(shown, 20000)) << shown << "\n" << log.All();
        EXPECT_EQ(test_support::IsPasswordRow(row.name) ? 1 : 0,
                  log.Count(std::string("): пароль ") + row.name + " доступен для чтения", test_support::kWar))
            << row.name << "\n"
            << log.All();
    }
    EXPECT_EQ(0, log.Count(test_support::kKeyPassword)) << log.All();
}

// A file with a second top-level element is not read: what the second
// holds would be used by nothing, and the move refuses it alike. The
// refusal names the element and where it starts, the file stays as it is,
// and neither element's password reaches the log.
TEST_F(EnvVarsFile, ASecondTopLevelElementIsRefused)
{
    const std::string text =
        std::string("<?xml version=\"1.0\"?>\n<EnvVars Version=\"1.4\" Terminal=\"1\" KeyPasword=\"") +
        test_support::kKeyPassword + "\"/>\n<EnvVars KeyPassword=\"" + test_support::kKeyPassword + "\"/>\n";
    WriteFile(text);
    const std::string refused =
        "второй корневой элемент EnvVars [строка 3, столбец 1]: корневой элемент в файле XML "
        "должен быть один, удалите лишний";
    CLogCapture log;
    std::string failure;
    EXPECT_FALSE(CEnvVarsFile(profile).Prepare(kDefault, &failure));
    EXPECT_EQ("Ошибка при загрузке файла конфигурации " + Path() + " " + refused, failure);
    CEnvVarsFile::Variables vars;
    EXPECT_FALSE(CEnvVarsFile(profile).ReadVariables(vars));
    EXPECT_TRUE(vars.empty());
    EXPECT_EQ(1, log.Count("Ошибка при загрузке env_vars.xml " + refused, 40000)) << log.All();
    EXPECT_EQ(0, log.Count("Содержимое env_vars.xml")) << log.All();
    EXPECT_EQ(0, log.Count(test_support::kKeyPassword)) << log.All();
    EXPECT_EQ(text, ReadFile());
}

// The content logged is the file's settings, never its text: the root's
// attributes, a value shown only for a setting the kit reads that is no
// password; nothing of a comment, an element's text, a CDATA section or
// another element. Each name that may be a password, a PIN's or a
// mistyped one, gets its WAR line in a file others may read, never its
// value; the other names the kit does not know get none.
TEST_F(EnvVarsFile, LoggedContentIsTheSettingsNeverTheText)
{
    WriteFile(test_support::SecretSettingsText(" Terminal=\"T1\" EchoURL=\"https://echo/\""));
    ASSERT_EQ(0, chmod(Path().c_str(), 0644));
    CLogCapture log;
    CEnvVarsFile::Variables vars;
    ASSERT_TRUE(CEnvVarsFile(profile).ReadVariables(vars));
    EXPECT_EQ(10u, vars.size());
    const std::vector<std::string> dump = {
        "Содержимое env_vars.xml\n<EnvVars Version=\"1.4\" Terminal=\"T1\" EchoURL=\"https://echo/\" "
        "ProxyPwd=\"********\" ProxyUserPwd=\"********\" KeyPin=\"********\" Passphrase=\"********\" "
        "ProxyToken=\"********\" NweGpkPin=\"********\" Termnal=\"********\" />\n\n"};
    std::vector<std::string> dumps;
    for (const std::string& text : log.TextsAt(20000))
        if (text.rfind("Содержимое env_vars.xml", 0) == 0) dumps.push_back(text);
    EXPECT_EQ(dump, dumps);
    for (const char* password : {"KeyPin", "NweGpkPin"})
        EXPECT_EQ(1, log.Count(std::string("): пароль ") + password + " доступен для чтения", test_support::kWar))
            << password << "\n"
            << log.All();
    EXPECT_EQ(2, log.Count("доступен для чтения группе или остальным")) << log.All();
    for (const char* value : test_support::kSecretSettingsValues) EXPECT_EQ(0, log.Count(value)) << log.All();
}

// An attribute the kit does not know is said with its value masked when
// the rule of secrets takes its name, whatever names the default text
// holds: a program may leave the passwords out of its own.
TEST_F(EnvVarsFile, UnknownAttributesMaskEveryNameTheRuleTakes)
{
    CEnvVarsFile::Variables vars;
    for (const auto& row : test_support::kSecretNames)
        vars.emplace_back(row.name, row.secret ? test_support::kKeyPassword : "shown");
    CLogCapture log;
    CEnvVarsFile(profile).WarnUnknownVariables(vars, "<EnvVars Version=\"1.4\"/>", {});
    for (const auto& row : test_support::kSecretNames) {
        const std::string line = "Настройки " + Path() + ": неизвестный атрибут " + row.name + "=\"" +
                                 (row.secret ? "********" : "shown") +
                                 "\" не используется (ближайший известный: Version)";
        EXPECT_EQ(1, log.Count(line, test_support::kWar)) << line << "\n" << log.All();
    }
    EXPECT_EQ(0, log.Count(test_support::kKeyPassword)) << log.All();
}

// Every register user's kit reads the file: a password in it that group or
// others may read gets a WAR line naming the file, its owner and mode and
// the setting, and where the password goes instead, never its value; one
// only its owner reads, or an empty one, gets none.
TEST_F(EnvVarsFile, PasswordOthersMayReadIsNamedNeverShown)
{
    const std::string both = std::string("KeyPassword=\"") + test_support::kKeyPassword + "\" ProxyUserPass=\"" +
                             test_support::kProxyUserPass + "\"";
    const struct
    {
        const char* what;
        mode_t mode;
        std::string attributes;
        std::vector<std::pair<std::string, std::string>> said;  // each password's name and its setter
    } rows[] = {
        {"every user may read",
         0644,
         both,
         {{"KeyPassword", " (SetKeyPassword)"}, {"ProxyUserPass", " (SetProxyUserPassword)"}}},
        {"its group may read",
         0640,
         both,
         {{"KeyPassword", " (SetKeyPassword)"}, {"ProxyUserPass", " (SetProxyUserPassword)"}}},
        {"others may read a password the core does not know",
         0604,
         std::string("GatewayPass=\"") + test_support::kProxyUserPass + "\"",
         {{"GatewayPass", ""}}},
        {"others may read a mistyped password",
         0644,
         std::string("KeyPasword=\"") + test_support::kKeyPassword + "\"",
         {{"KeyPasword", ""}}},
        {"only its owner reads", 0600, both, {}},
        {"the passwords are empty", 0644, "KeyPassword=\"\" ProxyUserPass=\"\"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile("<EnvVars Version=\"1.4\" Terminal=\"T1\" " + row.attributes + "/>");
        ASSERT_EQ(0, chmod(Path().c_str(), row.mode));
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(row.mode));
        CLogCapture log;
        CEnvVarsFile::Variables vars;
        ASSERT_TRUE(CEnvVarsFile(profile).ReadVariables(vars));
        for (const auto& said : row.said)
            EXPECT_EQ(1, log.Count("Настройки " + Path() + " (владелец " + UserName(geteuid()) + ", права " + mode +
                                       "): пароль " + said.first +
                                       " доступен для чтения группе или остальным; чтобы исправить, удалите его из "
                                       "файла: программа задаёт его сама" +
                                       said.second + ", tessik читает его из " + dir +
                                       "tessik.<пользователь>.xml (права 0600)",
                                   test_support::kWar))
                << log.All();
        EXPECT_EQ(static_cast<int>(row.said.size()), log.Count("доступен для чтения группе или остальным"))
            << log.All();
        EXPECT_EQ(0, log.Count(test_support::kKeyPassword));
        EXPECT_EQ(0, log.Count(test_support::kProxyUserPass));
    }
}

TEST_F(EnvVarsFile, UnreadableFileGivesNoVariables)
{
    CLogCapture log;
    CEnvVarsFile::Variables vars = {{"stale", "x"}};
    EXPECT_FALSE(CEnvVarsFile(profile).ReadVariables(vars));
    EXPECT_TRUE(vars.empty());
    EXPECT_EQ(1, log.Count("Ошибка при загрузке env_vars.xml ", 40000));
}

// A file or default text nested too deep is refused at once, named in the
// log, and the file is left as it is; a file at the bound is read.
TEST_F(EnvVarsFile, DeepNestingIsRefusedNamingTheText)
{
    const std::string deep = "<EnvVars Version='1.0' A='1'>" + test_support::NestedXml(20000) + "</EnvVars>";
    const std::string refused = ": элементы вложены глубже 256 уровней";
    {
        CLogCapture log;
        test_support::CWatchdog watchdog("default text");
        EXPECT_FALSE(CEnvVarsFile(profile).Prepare(deep.c_str()));
        EXPECT_EQ(1, log.Count("XML env_vars.xml (умолчательный текст)" + refused, 40000)) << log.All();
        EXPECT_FALSE(boost::filesystem::exists(Path()));
    }
    WriteFile(deep);
    {
        CLogCapture log;
        test_support::CWatchdog watchdog("env_vars.xml");
        CEnvVarsFile::Variables vars;
        EXPECT_FALSE(CEnvVarsFile(profile).Prepare(kDefault));
        EXPECT_FALSE(CEnvVarsFile(profile).ReadVariables(vars));
        EXPECT_TRUE(vars.empty());
        EXPECT_EQ(2, log.Count("XML " + Path() + refused, 40000)) << log.All();
        EXPECT_EQ(deep, ReadFile());
    }
    WriteFile("<EnvVars Version='1.4' A='1'>" + test_support::NestedXml(kMaxXmlDepth - 1) + "</EnvVars>");
    CEnvVarsFile::Variables vars;
    EXPECT_TRUE(CEnvVarsFile(profile).ReadVariables(vars));
    EXPECT_EQ((CEnvVarsFile::Variables{{"Version", "1.4"}, {"A", "1"}}), vars);
}

TEST_F(EnvVarsFile, DirectoryAtThePathIsRefusedNotRead)
{
    boost::filesystem::create_directory(Path());
    CLogCapture log;
    CEnvVarsFile file(profile);
    EXPECT_FALSE(file.Prepare(kDefault));
    EXPECT_EQ(1, log.Count("Ошибка при загрузке файла конфигурации " + Path() + " ", 40000)) << log.All();
    CEnvVarsFile::Variables vars;
    EXPECT_FALSE(file.ReadVariables(vars));
    EXPECT_TRUE(boost::filesystem::is_directory(Path()));
}

TEST(XmlMerge, AddsWhatIsMissingAndChangesNothing)
{
    TiXmlDocument existing, defaults;
    existing.Parse("<!-- dropped --><r a='1'><x p='1'/><only/></r>");
    defaults.Parse("<d a='2' b='3'><x p='2' q='4'><deep/></x><new k='v'/></d>");
    ulmarsh::CXmlMerge merged("windows-1251");
    merged.Merge(existing, defaults);
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    merged.Accept(&printer);
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>"
        "<r a=\"1\" b=\"3\"><x p=\"1\" q=\"4\"><deep /></x><only /><new k=\"v\" /></r>",
        printer.Str());
}

}  // namespace
