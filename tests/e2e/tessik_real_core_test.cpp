// tessik over the real kit (the core, its modules and liblinqor.so.1)
// against the loopback test centre: the single run, the initialisation test
// and the echo test.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_paths.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "ToolRun.h"
#include "common/type_conv.h"
#include "qor_paths.h"
#include "support/SilentResolver.h"
#include "support/SecretSettingsFile.h"
#include "support/TempDir.h"
#include "support/TracedOpens.h"
#include "support/TestSecrets.h"

namespace {

using tessik_test::HasLine;
using tessik_test::Lines;

class TessikRealCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(centre.Start()) << centre.Error();
        settings.SetToolConfig("<QOR><Init Terminal=\"1\" Location=\"testbox\" PartnerID=\"1\" KeyFilePath=\"" +
                               qor_test::CertFile("client.p12") + "\" KeyPassword=\"" + qor_test::CertPassword() +
                               "\" ConnectionString=\"" + centre.Endpoint() + "\"/></QOR>");
        settings.SetEnv({{"EchoURL", centre.PingUrl()},
                         {"ConnectTimeout", "5"},
                         {"SendRecvTimeout", "10"},
                         {"BackgndFlushPeriod", "600"},
                         {"FlushTimeout", "30"}});
    }

    std::vector<std::string> Run(const std::string& arguments) const
    {
        const tessik_test::CToolRun run = tessik_test::RunTool(TESSIK, arguments);
        EXPECT_EQ(0, run.status) << run.output;
        return Lines(run.output);
    }

    static int Count(const std::vector<std::string>& lines, const std::string& line)
    {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    qor_test::TestCentre centre{{qor_test::CertFile("server.pem"), "", qor_test::CertFile("ca.pem")}};
    tessik_test::CToolSettings settings;
};

TEST_F(TessikRealCore, SingleRunReportsTheRealModulesAndEchoes)
{
    const auto lines = Run("-all");
    EXPECT_TRUE(HasLine(lines, "Creating QOR: OK"));
    const std::regex version(R"(QOR version: \d+\.\d+\.\d+\.\d{4}-\d{4})");
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, version); }));
    const auto report = std::find(lines.begin(), lines.end(), "Client Files: ");
    ASSERT_NE(lines.end(), report);
    std::set<std::string> modules;
    const std::regex module(R"(([^\t]+)\t\d+\.\d+\.\d+)");
    for (auto line = report + 1; line != lines.end() && !line->empty(); ++line) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(*line, match, module)) << *line;
        modules.insert(match[1]);
    }
    EXPECT_EQ((std::set<std::string>{"libulmarsh.so.1", "libfennow.so.1", "libmorvane.so.1", "libkestrin.so.1",
                                     "libsorbel.so.1", "liblinqor.so.1", "libplinth.so.1"}),
              modules);
    EXPECT_TRUE(HasLine(lines, "QOR Initialization: OK"));
    EXPECT_TRUE(HasLine(lines, "Echo: OK"));
    EXPECT_GE(centre.PingCount(), 1);
}

// A typo in the class of the core's log appender never silences the
// terminal: its day log is written all the same, and says why.
TEST_F(TessikRealCore, AnAppenderOfAnUnknownClassLeavesTheTerminalsDayLog)
{
    const std::string settingsFile = std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf";
    std::string text = test_support::ReadFile(KESTRIN_LOGCONF);
    const std::string right = "log4cplus::TimeBasedRollingFileAppender";
    ASSERT_NE(std::string::npos, text.find(right));
    text.replace(text.find(right), right.size(), "log4cplus::TimeBasedRolingFileAppender");
    std::ofstream(settingsFile) << text;
    const auto lines = Run("");
    EXPECT_TRUE(HasLine(lines, "Echo: OK")) << ::testing::PrintToString(lines);

    std::string log;
    for (const auto& file : std::filesystem::directory_iterator(settings.Profile() + "1/testbox/1/log"))
        if (file.path().extension() == ".log") log += test_support::ReadFile(file.path());
    EXPECT_NE(std::string::npos, log.find("LockProfile - ok")) << log;
    EXPECT_NE(std::string::npos,
              log.find("Настройки журнала " + settingsFile +
                       ": appender FILE не создан (неизвестный класс log4cplus::TimeBasedRolingFileAppender), "
                       "вместо него пишется журнал по умолчанию"))
        << log;
}

// A start of root's tessik over the real kit opens no file in the settings
// directory but through the door's look at it (OpenedUnjudged).
TEST_F(TessikRealCore, EveryStartReadsOnlyTheSettingsItJudged)
{
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor";
    std::ofstream(directory + "/libkestrin.so.1.logconf") << test_support::ReadFile(KESTRIN_LOGCONF);
    ASSERT_EQ(0, chmod((directory + "/libkestrin.so.1.logconf").c_str(), 0644));
    test_support::CTempDir scratch;
    std::string command;
    for (const std::string& word : test_support::TraceOpensWords(scratch.Path())) command += " '" + word + "'";
    const tessik_test::CToolRun run = tessik_test::RunTool("env", command + " '" + TESSIK + "'");
    EXPECT_TRUE(HasLine(Lines(run.output), "Echo: OK")) << run.output;
    std::set<std::string> judged;
    EXPECT_EQ(std::vector<std::string>{}, test_support::OpenedUnjudged(scratch.Path(), directory, &judged));
    for (const char* name : {"qor.conf", "env_vars.xml", "tessik.xml", "libkestrin.so.1.logconf"})
        EXPECT_EQ(1u, judged.count(directory + "/" + name)) << name;
}

// Tester k runs on terminal k + 1: the core makes that terminal's profile.
TEST_F(TessikRealCore, InitialisationTestRunsEveryTesterAtLeastTwiceOnItsOwnTerminal)
{
    const auto lines = Run("-thr_test -thr_num 3 -iter_num 2 -period 0");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string tester = "TesterThread " + std::to_string(k) + ": QOR ";
        EXPECT_TRUE(HasLine(lines, "0:" + tester + "Initialization: OK"));
        EXPECT_TRUE(HasLine(lines, "1:" + tester + "Initialization: OK"));
        EXPECT_GE(Count(lines, tester + "Finalize: OK"), 2);
        struct stat profile
        {};
        EXPECT_EQ(0, stat((settings.Profile() + "1/testbox/" + std::to_string(k + 1)).c_str(), &profile));
    }
    for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("FAILED")) << line;
}

TEST_F(TessikRealCore, EchoTestCountersAgreeWithTheEchoes)
{
    // Long enough for the testers' Init on a slow, sanitised build on a
    // loaded machine (three Inits there took over ten seconds).
    const auto lines = Run("-thr_echo -thr_num 3 -period 30");
    int echoes = 0;
    std::string last, all;
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find("FAILED")) << line;
        if (line.find(": QOR Echo: OK") != std::string::npos) ++echoes;
        if (line.rfind("EchoCount: ", 0) == 0) last = line;
        all += line + "\n";
    }
    // An echo follows a tester's Init: one whose Init the period outlasted
    // echoed nothing, which is the machine's slowness, not the kit's.
    const int inits = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(": QOR Initialization: OK") != std::string::npos;
    }));
    if (echoes == 0 && inits == 0)
        FAIL() << "no tester's Init ended within the tool's 30 s on this machine, so none echoed:\n" << all;
    EXPECT_GE(echoes, 1) << all;
    // After the last Finalize every echo has ended.
    EXPECT_EQ("EchoCount: " + std::to_string(echoes) + " EchoErrors: 0 InProgress: 0", last);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(HasLine(lines, "TesterThread " + std::to_string(k) + ": QOR Finalize: OK")) << k;
}

// The tool's echo goes to EchoURL alone: refused there, it fails with the
// system's reason from the core's detail, whatever ConnectionString says.
TEST_F(TessikRealCore, ARefusedEchoSaysWhy)
{
    settings.SetEnv({{"EchoURL", "https://127.0.0.1:1/ping.html"}, {"ConnectTimeout", "5"}, {"SendRecvTimeout", "10"}});
    const auto lines = Run("");
    EXPECT_TRUE(HasLine(lines, "QOR Initialization: OK")) << ::testing::PrintToString(lines);
    const std::string said = "Echo: FAILED (Истек таймаут при подключении к ПЦ): ";
    const std::string why = "tcp_connect()";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(said, 0) == 0 && line.find(why) != std::string::npos;
    })) << ::testing::PrintToString(lines);
    EXPECT_EQ(0, centre.PingCount());
}

// A wrong key password is what the tool's Init line says first, from the
// core's detail.
TEST_F(TessikRealCore, AWrongKeyPasswordIsSaidFirst)
{
    settings.SetToolConfig("<QOR><Init Terminal=\"1\" Location=\"testbox\" PartnerID=\"1\" KeyFilePath=\"" +
                           qor_test::CertFile("client.p12") +
                           "\" KeyPassword=\"not-the-password\" ConnectionString=\"" + centre.Endpoint() +
                           "\"/></QOR>");
    const auto lines = Run("");
    const std::string said =
        "QOR Initialization: FAILED (Ошибка инициализации SSL): Неверный пароль ключа KeyPassword файла " +
        qor_test::CertFile("client.p12") + " (mac verify failure)";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(said, 0) == 0;
    })) << ::testing::PrintToString(lines);
}

// What OpenSSL and log4cplus would take from the environment of whoever
// starts the kit: a configuration file (OPENSSL_CONF) that allows no
// signature the centre's RSA key makes, a providers' directory
// (OPENSSL_MODULES) without the legacy provider that an older tool's key
// file needs, and log4cplus's switches for its own lines (this start's
// complaint that the tool's logger has no appender silenced). Each does
// change OpenSSL's own programs; the kit reads none: its start with such a
// key, its echo and log4cplus's lines go as without them.
TEST_F(TessikRealCore, OpensslAndLog4cplusSettingsInTheEnvironmentChangeNothing)
{
    const test_support::CTempDir work;
    const std::string conf =
        work.Write("openssl.cnf",
                   "openssl_conf = kit_sect\n[kit_sect]\nssl_conf = ssl_sect\n"
                   "[ssl_sect]\nsystem_default = tls_sect\n[tls_sect]\nSignatureAlgorithms = ed25519\n");
    const std::string modules = work / "modules";
    std::filesystem::create_directory(modules);
    const auto shell = [](const std::string& command) { return tessik_test::RunTool("sh", "-c '" + command + "'"); };
    // How many handshakes with the centre agreed on no cipher: none, or one.
    const std::string connect = "openssl s_client -connect 127.0.0.1:" + std::to_string(centre.Port()) +
                                " </dev/null 2>&1 | grep -c \"Cipher is (NONE)\"";
    EXPECT_EQ("0\n", shell(connect).output) << "OpenSSL's client speaks to the centre";
    EXPECT_EQ("1\n", shell("OPENSSL_CONF=" + conf + " " + connect).output) << "not with " << conf;
    const std::string legacy = qor_test::CertFile("legacy.p12");
    const std::string password = work.Write("password", qor_test::CertPassword());
    const std::string open = "openssl pkcs12 -legacy -noout -in " + legacy + " -passin file:" + password + " 2>&1";
    EXPECT_EQ(0, shell(open).status) << "OpenSSL opens " << legacy;
    EXPECT_NE(0, shell("OPENSSL_MODULES=" + modules + " " + open).status) << "not from " << modules;

    settings.SetToolConfig("<QOR><Init Terminal=\"1\" Location=\"testbox\" PartnerID=\"1\" KeyFilePath=\"" + legacy +
                           "\" KeyPassword=\"" + qor_test::CertPassword() + "\" ConnectionString=\"" +
                           centre.Endpoint() + "\"/></QOR>");
    // The tool's lines, then log4cplus's own from its standard error.
    const auto start = [&](const std::string& environment) {
        const std::string said = work / "said";
        const tessik_test::CToolRun run = shell(environment + " \"" + TESSIK + "\" 2>\"" + said + "\"");
        EXPECT_EQ(0, run.status) << run.output;
        std::string log4cplus;
        for (const std::string& line : Lines(test_support::ReadFile(said)))
            if (line.rfind("log4cplus:", 0) == 0) log4cplus += line + "\n";
        return std::make_pair(Lines(run.output), log4cplus);
    };
    const auto plain = start("");
    ASSERT_NE("", plain.second) << "log4cplus has nothing of its own to say here";
    const auto given = start("OPENSSL_CONF=" + conf + " OPENSSL_MODULES=" + modules +
                             " LOG4CPLUS_LOGLOG_QUIETMODE=true LOG4CPLUS_LOGLOG_DEBUGENABLED=true");
    EXPECT_TRUE(HasLine(given.first, "QOR Initialization: OK")) << ::testing::PrintToString(given.first);
    EXPECT_TRUE(HasLine(given.first, "Echo: OK")) << ::testing::PrintToString(given.first);
    EXPECT_EQ(plain.second, given.second);
}

// env_vars.xml with an attribute the kit does not know and a number that
// does not read: each is said once, with the file and what is used, and
// the run goes on as before. A name the kit does not know, there and in the
// tool's settings, is masked in every line, the environment's lines of the
// terminal's day log among them (the secrets scan reads these logs).
TEST_F(TessikRealCore, MistypedEnvironmentSettingsAreSaid)
{
    settings.SetEnv({{"EchoURL", centre.PingUrl()},
                     {"ConnectTimeout", "2O"},
                     {"Termnal", "2"},
                     {"KeyPasword", test_support::kKeyPassword},
                     {"ProxyUserPas", test_support::kProxyUserPass},
                     {"SendRecvTimeout", "10"},
                     {"BackgndFlushPeriod", "600"},
                     {"FlushTimeout", "30"}});
    settings.SetToolConfig("<QOR><Init Terminal=\"1\" Location=\"testbox\" PartnerID=\"1\" KeyFilePath=\"" +
                           qor_test::CertFile("client.p12") + "\" KeyPassword=\"" + qor_test::CertPassword() +
                           "\" KeyPasword=\"" + test_support::kKeyPassword + "\" ConnectionString=\"" +
                           centre.Endpoint() + "\"/></QOR>");
    // The tool's and the core's log settings as installed.
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor/";
    std::filesystem::copy_file(std::string(QOR_SOURCE_DIR) + "/tessik/tessik.logconf", directory + "tessik.logconf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(KESTRIN_LOGCONF, directory + "libkestrin.so.1.logconf",
                               std::filesystem::copy_options::overwrite_existing);
    const tessik_test::CToolRun run = tessik_test::RunTool(TESSIK, "");
    const auto lines = Lines(run.output);
    EXPECT_TRUE(HasLine(lines, "Echo: OK")) << run.output;
    EXPECT_TRUE(HasLine(lines, "Warning: " + directory + "tessik.xml" +
                                   ": unknown attribute KeyPasword=\"********\" is not used (the nearest known one: "
                                   "KeyPassword)"))
        << run.output;
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settings.Profile()))
        if (entry.path().extension() == ".log") log += test_support::ReadFile(entry.path());
    const std::string file = "Настройки " + std::string(QOR_SYSCONFDIR) + "/qor/env_vars.xml: ";
    for (const std::string& line :
         {file + "неизвестный атрибут Termnal=\"********\" не используется (ближайший известный: Terminal)",
          file + "неизвестный атрибут KeyPasword=\"********\" не используется (ближайший известный: KeyPassword)",
          file + "ConnectTimeout=\"2O\" не число, используется 0"}) {
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        EXPECT_EQ(1u, count) << line << "\n" << log;
    }
    for (const char* line : {"KeyPasword = \"********\"", "ProxyUserPas = \"********\"", "Termnal = \"********\""})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    for (const char* secret : {test_support::kKeyPassword, test_support::kProxyUserPass}) {
        EXPECT_EQ(std::string::npos, log.find(secret)) << log;
        EXPECT_EQ(std::string::npos, run.output.find(secret)) << run.output;
    }
}

// A site's env_vars.xml that every user may read, holding settings the kit
// does not know or takes for secrets (a card's PIN among them), an old
// password in an element's text, a comment, a CDATA section and another
// element: no line of the kit's or the tool's, on the console or in a log,
// shows any of their values. The settings the kit reads still show theirs,
// the mistyped name is said with the known name nearest it, and each name
// that is a password's is named as one.
TEST_F(TessikRealCore, OnlySettingsTheKitReadsShowTheirValues)
{
    const std::string directory = std::string(QOR_SYSCONFDIR) + "/qor/";
    const std::string envVars = directory + "env_vars.xml";
    std::ofstream(envVars) << test_support::SecretSettingsText(
        " EchoURL=\"" + centre.PingUrl() + "\" ConnectTimeout=\"5\" SendRecvTimeout=\"10\" BackgndFlushPeriod=\"600\"");
    ASSERT_EQ(0, chmod(envVars.c_str(), 0644));
    std::filesystem::copy_file(std::string(QOR_SOURCE_DIR) + "/tessik/tessik.logconf", directory + "tessik.logconf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(KESTRIN_LOGCONF, directory + "libkestrin.so.1.logconf",
                               std::filesystem::copy_options::overwrite_existing);
    // The console is the tool's standard output and its standard error.
    const tessik_test::CToolRun run = tessik_test::RunTool("sh", "-c \"'" + std::string(TESSIK) + "' 2>&1\"");
    EXPECT_TRUE(HasLine(Lines(run.output), "Echo: OK")) << run.output;
    std::string log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settings.Profile()))
        if (entry.is_regular_file() && entry.path().filename().string().find(".log") != std::string::npos)
            log += test_support::ReadFile(entry.path());
    for (const std::string& line :
         {"EchoURL = \"" + centre.PingUrl() + "\"", std::string("ConnectTimeout = \"5\""),
          std::string("NweGpkPin = \"********\""), std::string("ProxyToken = \"********\""),
          std::string(" EchoURL=\"") + centre.PingUrl() + "\" ConnectTimeout=\"5\"",
          std::string(" KeyPin=\"********\" Passphrase=\"********\""),
          "Настройки " + envVars +
              ": неизвестный атрибут Termnal=\"********\" не используется (ближайший известный: Terminal)",
          std::string("): пароль KeyPin доступен для чтения группе или остальным"),
          std::string("): пароль NweGpkPin доступен для чтения группе или остальным")})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    for (const char* value : test_support::kSecretSettingsValues) {
        EXPECT_EQ(std::string::npos, log.find(value)) << value << "\n" << log;
        EXPECT_EQ(std::string::npos, run.output.find(value)) << value << "\n" << run.output;
    }
}

// Testers whose Init failed echo on, and each echo fails at once: what the
// tool and the kit write in ten seconds stays small, and the console still
// says each failure.
TEST_F(TessikRealCore, EchoTestOverAFailedInitWritesLittle)
{
    settings.SetToolConfig("<QOR><Init Terminal=\"1\" Location=\"testbox\" PartnerID=\"1\" KeyFilePath=\"" +
                           qor_test::CertFile("client.p12") +
                           "\" KeyPassword=\"not-the-password\" ConnectionString=\"" + centre.Endpoint() +
                           "\"/></QOR>");
    std::filesystem::copy_file(KESTRIN_LOGCONF, std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf",
                               std::filesystem::copy_options::overwrite_existing);
    test_support::CTempDir scratch;
    const std::string console = scratch.Path() + "/console";
    const tessik_test::CToolRun run =
        tessik_test::RunTool(TESSIK, "-thr_echo -thr_num 10 -period 10 > '" + console + "'");
    EXPECT_EQ(0, run.status);
    const std::string output = test_support::ReadFile(console);
    const auto lines = Lines(output);
    for (int k = 0; k < 10; ++k) {
        const std::string said = "TesterThread " + std::to_string(k) + ": QOR Initialization: FAILED (";
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(said, 0) == 0; }))
            << said << "\n"
            << output.substr(0, 4096);
    }
    // Every echo there was failed, and said so.
    std::smatch counters;
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(
        std::regex_match(lines.back(), counters, std::regex("EchoCount: (\\d+) EchoErrors: (\\d+) InProgress: 0")))
        << lines.back();
    EXPECT_EQ(counters[1].str(), counters[2].str());
    EXPECT_EQ(std::stoul(counters[2].str()),
              static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.find(": QOR Echo: FAILED (") != std::string::npos;
              })));
    EXPECT_LT(output.size(), 1000000u);
    // The logs, which grow with each echo (each terminal's store is made once).
    std::uintmax_t logged = 0;
    std::string files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settings.Profile()))
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "log") {
            logged += entry.file_size();
            files += entry.path().string() + " " + std::to_string(entry.file_size()) + "\n";
        }
    EXPECT_LT(logged, 1000000u) << files;
}

// The C library says why a name was not found in the tool's locale
// (KOI8-R); the terminal's day log still holds UTF-8 alone.
// Without the fixture's centre: the isolated child is forked, and no other
// thread may hold a lock of the C library or the sanitizers' then.
TEST(TessikNameLookup, AFailedNameLookupLeavesAUtf8DayLog)
{
    if (!test_support::CanIsolateNetwork()) GTEST_SKIP() << "needs root for a network of its own";
    tessik_test::CToolSettings settings;
    const std::string unknown = "https://centre.unknown.test:4443/";
    settings.SetToolConfig("<QOR><Init Terminal=\"1\" Location=\"testbox\" PartnerID=\"1\" KeyFilePath=\"" +
                           qor_test::CertFile("client.p12") + "\" KeyPassword=\"" + qor_test::CertPassword() +
                           "\" ConnectionString=\"" + unknown + "\"/></QOR>");
    settings.SetEnv({{"EchoURL", unknown + "ping.html"}, {"ConnectTimeout", "5"}, {"SendRecvTimeout", "10"}});
    // The core's log settings as installed: the terminal's day log.
    std::filesystem::copy_file(KESTRIN_LOGCONF, std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string failed = test_support::WithHostsFileOnly("127.0.0.1 localhost\n", [] {
        // The C library's texts in Russian whatever the caller's language list.
        const tessik_test::CToolRun run = tessik_test::RunTool("env", std::string("-u LANGUAGE '") + TESSIK + "'");
        return HasLine(Lines(run.output), "QOR Initialization: OK") ? std::string() : run.output;
    });
    ASSERT_EQ("", failed);

    std::string log;
    for (const auto& file : std::filesystem::directory_iterator(settings.Profile() + "1/testbox/1/log"))
        if (file.path().extension() == ".log") log += test_support::ReadFile(file.path());
    std::string again;
    EncodeUtf8(Utf8ToWide(log.c_str()), again);
    EXPECT_TRUE(again == log) << "not UTF-8 from byte "
                              << std::mismatch(log.begin(), log.end(), again.begin(), again.end()).first - log.begin();
    EXPECT_NE(std::string::npos,
              log.find("soap_fault_string() = Неизвестное имя или служба [getaddrinfo failed in tcp_connect()]"))
        << log;
}

}  // namespace
