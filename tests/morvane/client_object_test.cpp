// The processing-centre client object as the core and the batch uploader get
// it: created by name from the real module, configured and called through
// "loyalty::IMorvane(1.11)", against the loopback test centre over mutual TLS.

#include "ClientObjectKit.h"
#include "ClientScenarios.h"
#include "ProxyRecorder.h"
#include "test_paths.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "card_mapper_interface.h"
#include "log_levels.h"
#include "morvane_interface.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "object_mgr_interface.h"

#include "common/file_owner.h"
#include "common/settings_rules.h"
#include "common/system_text.h"
#include "support/AsNobody.h"
#include "support/TempDir.h"
#include "support/TestSecrets.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace qor_test {
namespace {

using loyalty::IMorvane;
using ulmarsh::SI;
using namespace std::chrono_literals;

// The client certificate from each kind of PKCS#12 file: what Init gives,
// what it says (its detail the first cause alone), what it leaves in the
// profile, and whether the centre then takes the client.
TEST_F(ClientObject, InitConvertsThePkcs12FileOrSaysWhyNot)
{
    struct Row
    {
        const char* name;
        std::string keyFile;
        std::string password;
        std::string certFile;
        int init;
        const char* warning;  // NULL: none expected
        int echo;             // for a successful Init
        std::string cause;    // a failed Init's detail: the key file's first cause alone
    };
    const std::string missing = profile_ + "missing.p12";
    const Row rows[] = {
        {"CA in the file", CertFile("client.p12"), CertPassword(), "", 0, nullptr, 0, ""},
        {"chain of two", CertFile("chain.p12"), CertPassword(), "", 0, nullptr, 0, ""},
        {"no chain, CA configured", CertFile("nochain.p12"), CertPassword(), CertFile("ca.pem"), 0, nullptr, 0, ""},
        {"legacy RC2", CertFile("legacy.p12"), CertPassword(), "", 0, nullptr, 0, ""},
        {"wrong password", CertFile("client.p12"), "not-the-password-42", "", -585,
         "Error on parsing PKCS12 structure [", 0,
         "Неверный пароль ключа KeyPassword файла " + CertFile("client.p12") + " (mac verify failure)"},
        {"EC key", CertFile("ec.p12"), CertPassword(), "", -585, "Error on writing private key to PEM [", 0,
         "Ключ файла " + CertFile("ec.p12") + " не RSA (EC): нужен ключ RSA"},
        {"empty password", CertFile("client.p12"), "", "", -585, "не задан пароль ключа KeyPassword", 0,
         "Не задан пароль ключа KeyPassword: ключ не сохраняется без шифрования"},
        {"missing key file", missing, CertPassword(), "", -585, "CFileBio: Ошибка при попытке открытия файла ", 0,
         "Файл ключа " + missing + " не открыт (" + ErrnoText(ENOENT) + ")"},
        {"not PKCS#12", CertFile("ca.pem"), CertPassword(), "", -585, "Error on reading PKCS structure [", 0,
         "Файл ключа " + CertFile("ca.pem") + " не является файлом PKCS#12"},
        // No certificate at all: the system's store does not know the test CA.
        {"nothing configured", "", "", "", 0,
         "Не задан ни один из параметров сертификата SSL (будет использовано анонимное подключение к ПЦ)", -479, ""},
    };
    const std::string earlierKey = "earlier key";
    const std::string earlierChain = "earlier chain";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test_support::CTempDir scratch;  // only for writing the earlier files
        const std::string keyPem = profile_ + "key.pem";
        const std::string caPem = profile_ + "ca.pem";
        std::remove(keyPem.c_str());
        std::remove(caPem.c_str());
        if (row.init != 0) {
            std::rename(scratch.Write("key", earlierKey).c_str(), keyPem.c_str());
            std::rename(scratch.Write("ca", earlierChain).c_str(), caPem.c_str());
        }
        log.Clear();
        SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
        ASSERT_TRUE(client.Get());
        Configure(client.Get(), centre_, row.keyFile, row.password, row.certFile);

        EXPECT_EQ(client->Init(), row.init) << log.All();
        if (row.warning) {
            EXPECT_EQ(log.Count(row.warning, ulmarsh::LOG_WAR), 1) << log.All();
        }
        if (row.init == 0) {
            if (!row.keyFile.empty()) {
                EXPECT_NE(test_support::ReadFile(keyPem).find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
            }
            EXPECT_EQ(client->Echo(), row.echo) << log.All();
        } else {
            // The first cause, logged and kept as the detail: the key
            // file's name is never handed to the TLS runtime.
            const char* detail = client->GetLastErrorText(row.init);
            ASSERT_NE(detail, nullptr);
            EXPECT_EQ(row.cause, detail);
            EXPECT_EQ(log.Count(detail, ulmarsh::LOG_ERR), 1) << detail;
            EXPECT_NE(client->GetErrorText(row.init), nullptr);
            EXPECT_EQ(test_support::ReadFile(keyPem), earlierKey);
            EXPECT_EQ(test_support::ReadFile(caPem), earlierChain);
        }
        EXPECT_EQ(client->UnInit(), 0);
        if (!row.password.empty()) {
            EXPECT_EQ(log.Count(row.password), 0);
        }
    }
}

// The command a refusal's line ends in, after its words; empty when none.
std::string CommandIn(const std::string& line)
{
    const std::string words = "; чтобы исправить, выполните: ";
    const size_t at = line.rfind(words);
    return at == std::string::npos ? "" : line.substr(at + words.size());
}

// The line that refuses the trusted file at path, as it stands, that group
// or others may write: a CA file the settings name (ca), closed to their
// writes, or a key file, closed whole.
std::string OpenToWritesLine(const std::string& path, bool ca)
{
    struct stat st = {};
    stat(path.c_str(), &st);
    return std::string(ca ? "Файл сертификатов CA " : "Файл ключа или сертификата ") + path + " (" + OwnerAndMode(st) +
           "): доступен на запись группе или остальным, не используется и оставлено как есть; проверьте его "
           "содержимое; чтобы исправить, выполните: chmod " +
           (ca ? "go-w " : "go= ") + path;
}

// A file the kit trusts, the CA file the centre's certificate is checked
// against or the terminal's key file, is read only while no one but its
// owner may write it: whoever could would stand in for the centre or speak
// for the terminal. One that group or others may write stops Init with -585
// and a line naming it as it is (through a link too), its owner and mode,
// and the chmod that closes it (a key whole, a CA file to their writes),
// left as it was; run as printed, the next Init takes it. Others may read it (certificates are public; the key file
// is said at WAR), and the directory it lies in is not its concern.
TEST_F(ClientObject, TrustedFileOthersMayWriteIsRefusedAtInit)
{
    struct Row
    {
        const char* name;
        bool ca;       // the CA file, else the key file
        mode_t mode;   // the file's
        mode_t above;  // its directory's
        bool linked;   // named through a link beside it
        bool refused;
    };
    const Row rows[] = {
        {"CA file 0644", true, 0644, 0755, false, false},
        {"CA file 0664", true, 0664, 0755, false, true},
        {"CA file 0666", true, 0666, 0755, false, true},
        {"CA file 0646", true, 0646, 0755, false, true},
        {"CA file 0644 in a directory all may write", true, 0644, 0777, false, false},
        {"CA file 0666 in a closed directory", true, 0666, 0700, false, true},
        {"CA file 0666 through a link", true, 0666, 0755, true, true},
        {"key file 0600", false, 0600, 0755, false, false},
        {"key file 0644", false, 0644, 0755, false, false},
        {"key file 0664", false, 0664, 0755, false, true},
        {"key file 0666", false, 0666, 0755, false, true},
        {"key file 0646", false, 0646, 0755, false, true},
        {"key file 0600 in a directory all may write", false, 0600, 0777, false, false},
        {"key file 0620 through a link", false, 0620, 0755, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test_support::CTempDir dir;
        ASSERT_EQ(0, chmod(dir.Path().c_str(), row.above));
        const std::string file =
            dir.Write("trusted", test_support::ReadFile(CertFile(row.ca ? "ca.pem" : "client.p12")));
        ASSERT_EQ(0, chmod(file.c_str(), row.mode));
        const std::string named = row.linked ? dir / "named" : file;
        if (row.linked) {
            ASSERT_EQ(0, symlink(file.c_str(), named.c_str()));
        }
        const auto configure = [&](IMorvane* client) {
            // The key file without a chain, so that the CA file is the one read.
            if (row.ca)
                Configure(client, centre_, CertFile("nochain.p12"), CertPassword(), named);
            else
                Configure(client, centre_, named);
        };
        SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
        configure(client.Get());
        log.Clear();
        if (!row.refused) {
            ASSERT_EQ(0, client->Init()) << log.All();
            EXPECT_EQ(0, client->Echo()) << log.All();
            client->UnInit();
            continue;
        }
        const std::string line = OpenToWritesLine(file, row.ca);
        const std::string content = test_support::ReadFile(file);
        EXPECT_EQ(-585, client->Init()) << log.All();
        const char* detail = client->GetLastErrorText(-585);
        ASSERT_NE(nullptr, detail);
        EXPECT_EQ(line, detail);
        EXPECT_EQ(1, log.Count(line, ulmarsh::LOG_ERR)) << log.All();
        EXPECT_EQ(row.mode, test_support::ModeOf(file));
        EXPECT_EQ(content, test_support::ReadFile(file));
        client->UnInit();

        const std::string command = CommandIn(line);
        ASSERT_EQ((row.ca ? "chmod go-w " : "chmod go= ") + file, command);
        ASSERT_EQ(0, std::system(command.c_str()));
        // A key is a secret: no one but its owner reads it after.
        if (!row.ca) {
            EXPECT_EQ(row.mode & 0700, test_support::ModeOf(file));
        }
        log.Clear();
        SI<IMorvane> again = host.Create<IMorvane>("BatchLoaderMorvane");
        configure(again.Get());
        ASSERT_EQ(0, again->Init()) << log.All();
        EXPECT_EQ(0, again->Echo()) << log.All();
        again->UnInit();
    }
}

// Root's CA file, which every register user's kit reads: one that group or
// others may write is refused to a register user's kit as to root's. Where
// root's settings name it (env_vars.xml, the kit's environment), its
// command closes it to their writes, leaving it root's for every kit;
// where the user's own settings chose it (a setter), no command is given:
// it may be any file of root's (a group's, 0664), and the line says to
// name a CA file of root's in the settings. Closed, it is taken. The
// register user's kit runs in a child forked from this process, so the
// centre's threads are stopped first: a lock one of them held as the child
// was forked would never be let go in it.
TEST_F(ClientObject, RootsCaFileOthersMayWriteIsRefusedToARegisterUser)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    centre_.Stop();
    test_support::CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string ca = dir.Write("ca.pem", test_support::ReadFile(CertFile("ca.pem")));
    const std::string nameAnother =
        SettingsWords(SettingsRuleOf(EntryName::UsersCaFile)->nameAnotherRu, "nobody", "root");
    for (const bool rootsSetting : {true, false}) {
        for (const mode_t mode : {0666, 0664, 0646, 0644}) {
            SCOPED_TRACE(std::string(rootsSetting ? "root's settings, " : "the user's settings, ") +
                         std::to_string(mode));
            ASSERT_EQ(0, chmod(ca.c_str(), mode));
            const bool refused = mode != 0644;
            std::string line = OpenToWritesLine(ca, true);
            if (!rootsSetting) line = line.substr(0, line.rfind("проверьте его содержимое; ")) + nameAnother;
            const int found = test_support::RunAsNobody([&] {
                SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
                if (rootsSetting) SI<ulmarsh::IObject>(client.Get())->SetEnvVar("CertFilePath", ca.c_str());
                Configure(client.Get(), centre_, "", "", ca);
                const int init = client->Init();
                if (refused) {
                    const char* detail = client->GetLastErrorText(-585);
                    if (init == -585 && detail != nullptr && line == detail) return 0;
                    std::fprintf(stderr, "said: %s\n", detail != nullptr ? detail : "");
                    return 1;
                }
                return init == 0 ? 0 : 2;
            });
            EXPECT_EQ(0, found) << "1: not refused with its line, 2: not taken";
            EXPECT_EQ(rootsSetting ? "chmod go-w " + ca : "", CommandIn(line));
        }
    }
}

// A CA file the settings name that a register user owns would let that
// user choose whom every kit trusts: every Init refuses it (-585), root's
// included, whether the key file's own chain or the CA file is trusted,
// saying what a CA file needs (root's, closed to others' writes), never a
// key's words, and no command: a chown would make trusted what that user
// wrote. The move sets it aside (move_settings_test.sh); root's in its
// place is taken.
TEST_F(ClientObject, ARegisterUsersCaFileIsRefusedAtEveryInit)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nullptr, nobody);
    test_support::CTempDir dir;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string ca = dir.Write("ca.pem", test_support::ReadFile(CertFile("ca.pem")));
    for (const char* key : {"nochain.p12", "client.p12"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(0, chown(ca.c_str(), nobody->pw_uid, nobody->pw_gid));
        ASSERT_EQ(0, chmod(ca.c_str(), 0644));
        SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
        Configure(client.Get(), centre_, CertFile(key), CertPassword(), ca);
        log.Clear();
        EXPECT_EQ(-585, client->Init()) << log.All();
        const char* detail = client->GetLastErrorText(-585);
        ASSERT_NE(nullptr, detail);
        const std::string line = detail;
        EXPECT_EQ(0u, line.find("Файл сертификатов CA " + ca + " (владелец nobody")) << line;
        EXPECT_NE(std::string::npos, line.find("файл сертификатов CA должен принадлежать root")) << line;
        EXPECT_NE(std::string::npos, line.find("администратор откладывает его целиком")) << line;
        EXPECT_EQ(std::string::npos, line.find("ключ")) << line;
        EXPECT_EQ("", CommandIn(line));
        client->UnInit();
        // What the move does: set aside, root's own put in its place.
        ASSERT_EQ(0, rename(ca.c_str(), (ca + ".older").c_str()));
        dir.Write("ca.pem", test_support::ReadFile(CertFile("ca.pem")));
        ASSERT_EQ(0, chmod(ca.c_str(), 0644));
        SI<IMorvane> again = host.Create<IMorvane>("BatchLoaderMorvane");
        Configure(again.Get(), centre_, CertFile(key), CertPassword(), ca);
        ASSERT_EQ(0, again->Init()) << log.All();
        again->UnInit();
        ASSERT_EQ(0, rename((ca + ".older").c_str(), ca.c_str()));
    }
}

TEST_F(ClientObject, EchoOverMutualTlsAndPeersRefused)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_EQ(client_->Echo(), 0);
    ASSERT_EQ(centre_.Calls().size(), 1u);
    EXPECT_EQ(centre_.Calls()[0].operation, "echo");
    EXPECT_EQ(log.Count("response: Helo! what about VI-Divovaz ?", ulmarsh::LOG_DBG), 1);
    // The TLS trace child logs the handshake under its own logger.
    int traced = 0;
    for (const test_support::CLogLine& line : log.Lines()) traced += line.logger.find("SSLParser") != std::string::npos;
    EXPECT_GT(traced, 0) << log.All();
    EXPECT_EQ(client_->UnInit(), 0);

    struct Row
    {
        const char* name;
        const char* serverFile;
        std::string keyFile;
        std::string certFile;
        int expected;
    };
    const Row rows[] = {
        {"server from another CA", "server.pem", CertFile("nochain.p12"), CertFile("other_ca.pem"), -479},
        {"server for another host", "other_host_server.pem", CertFile("client.p12"), "", -479},
        // TLS 1.3 shows the centre's refusal only at the first read.
        {"no client certificate", "server.pem", "", CertFile("ca.pem"), -509},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestCentre centre({CertFile(row.serverFile), "", CertFile("ca.pem")});
        ASSERT_TRUE(centre.Start()) << centre.Error();
        SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
        Configure(client.Get(), centre, row.keyFile, CertPassword(), row.certFile);
        ASSERT_EQ(client->Init(), 0);
        EXPECT_EQ(client->Echo(), row.expected);
        EXPECT_TRUE(centre.Calls().empty());
        client->UnInit();
    }
}

// The client's TLS trace child over each TLS version the centre may speak:
// the records, both hellos with the chosen suite, the server's certificate
// (sent in the clear before TLS 1.3 only) and, past the change of cipher,
// encrypted records; no failed internal check.
TEST_F(ClientObject, TlsTraceShowsTheHandshakeOfEachVersion)
{
    BIO* pem = BIO_new_file(CertFile("server.pem").c_str(), "r");
    ASSERT_TRUE(pem);
    X509* certificate = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr);
    BIO_free(pem);
    ASSERT_TRUE(certificate);
    const int certificateSize = i2d_X509(certificate, nullptr);
    X509_free(certificate);
    const std::string sizeLine = "size = " + std::to_string(certificateSize) + " (";

    for (TestCentre::Tls version : {TestCentre::Tls::V1_2, TestCentre::Tls::V1_3}) {
        const bool tls12 = version == TestCentre::Tls::V1_2;
        SCOPED_TRACE(tls12 ? "TLS 1.2" : "TLS 1.3");
        TestCentre centre({CertFile("server.pem"), "", CertFile("ca.pem")});
        ASSERT_TRUE(centre.Start(0, version)) << centre.Error();
        SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
        Configure(client.Get(), centre, CertFile("client.p12"));
        ASSERT_EQ(client->Init(), 0);
        log.Clear();
        EXPECT_EQ(client->Echo(), 0);
        std::string trace;
        for (const test_support::CLogLine& line : log.Lines()) {
            if (line.logger.find("SSLParser") != std::string::npos) trace += line.text + "\n";
            EXPECT_NE(line.level, ulmarsh::LOG_ASSERT) << line.text;
        }
        EXPECT_NE(trace.find("SSLRecord"), std::string::npos) << trace;
        EXPECT_NE(trace.find("ClientHelloV3"), std::string::npos) << trace;
        EXPECT_NE(trace.find("ServerHello"), std::string::npos) << trace;
        EXPECT_NE(trace.find(tls12 ? "cipher_suite = (0xc0" : "cipher_suite = (0x130"), std::string::npos) << trace;
        EXPECT_EQ(trace.find(sizeLine) != std::string::npos, tls12) << trace;
        EXPECT_NE(trace.find("< encrypted >"), std::string::npos) << trace;
        client->UnInit();
    }
}

TEST_F(ClientObject, FailuresGiveTheirCodesAndTexts)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    ASSERT_EQ(client_->Init(), 0);
    client_->SetSendRecvTimeout(1);
    ExpectFailureCodes(
        centre_, [this] { return client_->Echo(); }, [this](int code) { return client_->GetLastErrorText(code); });
    for (int code : {-507, -480, -509}) EXPECT_NE(client_->GetErrorText(code), nullptr) << code;
    client_->UnInit();
}

// A misbehaving centre: each way gives its code, and the client works on.
TEST_F(ClientObject, MisbehavingCentreGivesItsCode)
{
    ExpectMisbehaviourCodes([this](TestCentre& centre, const CentreMisbehaviour& row) {
        SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
        Configure(client.Get(), centre, CertFile(row.keyFile), CertPassword(), *row.caFile ? CertFile(row.caFile) : "");
        client->SetSendRecvTimeout(kMisbehaviourRecvLimit);
        EXPECT_EQ(client->Init(), 0);
        const int result = client->Echo();
        centre.ClearScripts();
        if (centre.Calls().size() == 1) {
            EXPECT_EQ(client->Echo(), 0);
        }
        client->UnInit();
        return result;
    });
}

TEST_F(ClientObject, EmptyConnectionStringSendsNothing)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    ASSERT_EQ(client_->Init(), 0);
    client_->SetConnectionString(" \t\n");
    EXPECT_STREQ(client_->GetConnectionString(), "");
    log.Clear();
    EXPECT_EQ(client_->Echo(), -583);
    EXPECT_EQ(client_->GetLastErrorText(-583), nullptr);
    EXPECT_EQ(log.Count("Неверный адрес подключения к ПЦ (см. свойство ConnectionString).", ulmarsh::LOG_ERR), 1);
    EXPECT_EQ(log.Count("Создан новый сокет"), 0);
    EXPECT_TRUE(centre_.Calls().empty());
    client_->UnInit();
}

TEST_F(ClientObject, DisablingConnectionsFromAnotherThreadCutsAnEcho)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    ASSERT_EQ(client_->Init(), 0);
    ExpectEchoCutByDisable(
        centre_, log, [this] { return client_->Echo(); }, [this] { client_->DisableConnections(); });
    EXPECT_NE(client_->GetLastErrorText(-582), nullptr);

    centre_.ClearScripts();
    log.Clear();
    EXPECT_EQ(client_->Echo(), -582);
    EXPECT_EQ(log.Count("будет удален - так как подключения запрещены", ulmarsh::LOG_INF), 1) << log.All();

    EXPECT_EQ(client_->EnableConnections(), 0);
    EXPECT_EQ(client_->Echo(), 0);
    client_->UnInit();
}

// Each setting as the client keeps it before Init: the connection string
// without the white space around it, a NULL text as "", any number; the
// proxy's host, user and password stay as they were on an empty text.
TEST_F(ClientObject, SettingsKeepWhatTheirSettersWereGiven)
{
    IMorvane* client = client_.Get();
    EXPECT_STREQ("", client->GetConnectionString());
    EXPECT_EQ(0, client->GetConnectTimeout());
    EXPECT_EQ(0, client->GetPartnerID());
    EXPECT_EQ(0, client->SetConnectionString(" \thttps://127.0.0.1:9/ \n"));
    EXPECT_STREQ("https://127.0.0.1:9/", client->GetConnectionString());
    EXPECT_EQ(0, client->SetConnectTimeout(-4));
    EXPECT_EQ(-4, client->GetConnectTimeout());
    EXPECT_EQ(0, client->SetSendRecvTimeout(9));
    EXPECT_EQ(9, client->GetSendRecvTimeout());
    const long long partner = -9000000000LL;
    EXPECT_EQ(0, client->SetPartnerID(partner));
    EXPECT_EQ(partner, client->GetPartnerID());
    EXPECT_EQ(0, client->SetTerminal(" T-01 "));
    EXPECT_STREQ(" T-01 ", client->GetTerminal());
    EXPECT_EQ(0, client->SetLocation(nullptr));
    EXPECT_STREQ("", client->GetLocation());
    EXPECT_EQ(0, client->SetKeyPassword(""));
    EXPECT_STREQ("", client->GetKeyPassword());
    EXPECT_EQ(0, client->SetProxyPort(3128));
    EXPECT_EQ(3128, client->GetProxyPort());

    const struct
    {
        int (IMorvane::*set)(const char*);
        const char* (IMorvane::*get)();
    } proxyTexts[] = {{&IMorvane::SetProxyHost, &IMorvane::GetProxyHost},
                      {&IMorvane::SetProxyUserId, &IMorvane::GetProxyUserId},
                      {&IMorvane::SetProxyUserPassword, &IMorvane::GetProxyUserPassword}};
    for (const auto& text : proxyTexts) {
        EXPECT_EQ(0, (client->*text.set)("first"));
        EXPECT_EQ(0, (client->*text.set)(""));
        EXPECT_EQ(0, (client->*text.set)(nullptr));
        EXPECT_STREQ("first", (client->*text.get)());
        EXPECT_EQ(0, (client->*text.set)("second"));
        EXPECT_STREQ("second", (client->*text.get)());
    }
}

// Empty proxy settings, as the batch uploader passes them when no proxy is
// configured, leave the connection direct.
TEST_F(ClientObject, EmptyProxySettingsConnectDirectly)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    client_->SetProxyHost("");
    client_->SetProxyPort(0);
    client_->SetProxyUserId("");
    client_->SetProxyUserPassword("");
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_EQ(client_->Echo(), 0) << log.All();
    EXPECT_STREQ(client_->GetProxyHost(), "");
    client_->UnInit();
}

// The proxy's CONNECT carries the credentials; the SOAP log shows the
// request without them, and neither password reaches any log.
TEST_F(ClientObject, SecretsNeverReachTheLog)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    ProxyRecorder proxy;
    client_->SetProxyHost("127.0.0.1");
    client_->SetProxyPort(proxy.Port());
    client_->SetProxyUserId("cashier");
    client_->SetProxyUserPassword(test_support::kProxyUserPass);
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_NE(client_->Echo(), 0);
    const std::string request = proxy.Request();
    const std::string credential = ProxyRecorder::BasicCredential("cashier", test_support::kProxyUserPass);
    EXPECT_NE(request.find("Proxy-Authorization: Basic " + credential), std::string::npos) << request;
    EXPECT_GT(log.Count("SOAP(Send) CONNECT", ulmarsh::LOG_DBG), 0) << log.All();
    EXPECT_EQ(log.Count(credential), 0);
    EXPECT_EQ(log.Count(test_support::kProxyUserPass), 0);
    EXPECT_EQ(log.Count(CertPassword()), 0);
    client_->UnInit();
}

// Init twice, a call, and the last release without UnInit: the release
// undoes Init, so the object path, the SOAP log writer and the TLS trace
// are gone with the object (ASan sees any use after).
TEST_F(ClientObject, ReleaseWithoutUnInitLeavesNothingRegistered)
{
    Configure(client_.Get(), centre_, CertFile("client.p12"));
    ASSERT_EQ(client_->Init(), 0);
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_EQ(client_->Echo(), 0);
    SI<ulmarsh::IObjectMgr> objectMgr(host.Factory());
    ASSERT_TRUE(objectMgr.Get());
    char path[256] = "";
    ASSERT_EQ(objectMgr->GetObjectPath(SI<ulmarsh::IObject>(client_.Get()), path, sizeof path), 0);
    EXPECT_NE(objectMgr->FindObjectByPath(path), nullptr) << path;
    client_.Release();
    EXPECT_EQ(objectMgr->FindObjectByPath(path), nullptr) << path;

    SI<IMorvane> next = host.Create<IMorvane>("BatchLoaderMorvane");
    Configure(next.Get(), centre_, CertFile("client.p12"));
    ASSERT_EQ(next->Init(), 0);
    log.Clear();
    EXPECT_EQ(next->Echo(), 0);
    EXPECT_GT(log.Count("SOAP(Send) POST", ulmarsh::LOG_DBG), 0) << log.All();
    EXPECT_EQ(next->UnInit(), 0);
    EXPECT_EQ(next->UnInit(), 0);
    EXPECT_EQ(next->Init(), 0);
    EXPECT_EQ(next->Echo(), 0);
}

TEST_F(ClientObject, CardMapperAndExtensionsAreItsChildren)
{
    EXPECT_EQ(SI<loyalty::ICardMapper>(client_.Get()).Get(), nullptr);
    SI<IMorvane> mapping = host.Create<IMorvane>("MappingMorvane");
    ASSERT_TRUE(mapping.Get());
    SI<loyalty::ICardMapper> mapper(mapping.Get());
    ASSERT_TRUE(mapper.Get());
    char digest[128] = "";
    EXPECT_EQ(mapper->AddPrefix("4"), 1);
    EXPECT_TRUE(mapper->Map(test_support::kCardNumber, 5, digest));

    ulmarsh::IObjectCollection* extensions = client_->GetExtensions();
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(extensions, client_->GetExtensions());
    EXPECT_EQ(extensions->GetCount(), 0);
}

// Without its optional children the client still works; without a validator
// Init fails; a configured card mapper that cannot be made fails creation.
TEST(ClientObjectBare, MissingChildren)
{
    test_support::CLogCapture log;
    test_support::CFrameworkHost host(FRAMEWORK_LIBRARY, MORVANE_BARE_CONFIG);
    SI<IMorvane> client = host.Create<IMorvane>("BatchLoaderMorvane");
    ASSERT_TRUE(client.Get());
    EXPECT_EQ(client->GetExtensions(), nullptr);
    EXPECT_EQ(client->Init(), -1);
    EXPECT_EQ(
        log.Count("Ошибка при создании объекта SSL Parser - логирование SSL выполняться не будет", ulmarsh::LOG_WAR),
        1);
    EXPECT_EQ(client->UnInit(), 0);
    EXPECT_FALSE(host.Create<IMorvane>("MappingMorvane").Get());
}

}  // namespace
}  // namespace qor_test
