// The client certificate's conversion from PKCS#12 into key.pem and ca.pem:
// files, blocks, modes, failures that keep earlier files, planted links,
// concurrent clients, and no pass-phrase prompt on a terminal.

#include "TestClient.h"
#include "client_certificates.h"
#include "pkcs12_to_pem.h"
#include "ssl_exception.h"
#include "support/ThreadLocale.h"
#include "support/AsNobody.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qor_test {
namespace {

using test_support::CLogCapture;
using test_support::CTempDir;
using test_support::ReadFile;

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Whether the key in the PEM text opens with pass and only with it.
bool KeyOpensWith(const std::string& pem, const std::string& pass)
{
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char*>(pass.c_str()));
    BIO_free(bio);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return key != nullptr;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class Pkcs12Test : public ::testing::Test
{
protected:
    // Runs the client's conversion step on file with password.
    int Convert(const std::string& file, const std::string& password)
    {
        keyFile_ = file;
        caFile_ = "configured-ca.pem";
        return loyalty::ConvertCertificates(*client_, profile_.Path(), file, password, keyFile_, caFile_);
    }

    CTempDir profile_;
    CTestClientHolder client_;
    CLogCapture log_;
    std::string keyFile_;
    std::string caFile_;
};

TEST_F(Pkcs12Test, ConvertedFilesHoldTheKeyTheCertificateAndTheChain)
{
    struct Row
    {
        const char* file;
        int chain;  // certificates expected in ca.pem
    };
    const Row rows[] = {{"client.p12", 1}, {"chain.p12", 2}, {"nochain.p12", 0}, {"legacy.p12", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_EQ(Convert(CertFile(row.file), CertPassword()), 0) << log_.All();
        EXPECT_EQ(keyFile_, profile_ / "key.pem");
        // Without a chain the configured CA file stays: OpenSSL refuses an empty one.
        EXPECT_EQ(caFile_, row.chain > 0 ? profile_ / "ca.pem" : "configured-ca.pem");

        const std::string key = profile_.Read("key.pem");
        EXPECT_EQ(Count(key, "-----BEGIN RSA PRIVATE KEY-----"), 1);
        EXPECT_NE(key.find("DEK-Info: DES-EDE3-CBC,"), std::string::npos);
        EXPECT_EQ(Count(key, "-----BEGIN CERTIFICATE-----"), 1);
        EXPECT_LT(key.find("PRIVATE KEY"), key.find("CERTIFICATE"));
        EXPECT_TRUE(KeyOpensWith(key, CertPassword()));
        EXPECT_FALSE(KeyOpensWith(key, "wrong"));
        EXPECT_EQ(Count(profile_.Read("ca.pem"), "-----BEGIN CERTIFICATE-----"), row.chain);
        EXPECT_EQ(ModeOf(profile_ / "key.pem"), 0600u);
        EXPECT_EQ(ModeOf(profile_ / "ca.pem"), 0600u);
        EXPECT_EQ(log_.Count("Сохранен PEM файл ключей " + (profile_ / "key.pem"), ulmarsh::LOG_INF), 1);
        log_.Clear();
    }
}

// The chain in the order of the file: the intermediate CA, then the root.
// The key file is opened through the door: another user's, or a FIFO, is
// refused with its line, and nothing is written.
TEST_F(Pkcs12Test, KeyFileTheKitDoesNotTakeIsRefused)
{
    const std::string fifo = profile_ / "fifo.p12";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string theirs = profile_.Write("theirs.p12", ReadFile(CertFile("client.p12")));
    const bool another = test_support::CanBecomeNobody() && chown(theirs.c_str(), 65534, static_cast<gid_t>(-1)) == 0;
    // Each key with the line it is refused with: what is no file is not
    // opened, and another user's key is named as that user's, no command.
    const std::pair<std::string, std::string> rows[] = {
        {fifo, "Файл ключа " + fifo + " не открыт (не обычный файл (владелец "},
        {theirs, "Файл ключа или сертификата " + theirs +
                     " (владелец nobody, права 0644): не используется и оставлено как есть; это ключ пользователя "
                     "nobody: каждый пользователь указывает в настройках свой файл ключа, выданный его терминалу"},
    };
    for (const auto& [key, said] : rows) {
        if (key == theirs && !another) continue;
        SCOPED_TRACE(key);
        try {
            sslpp::ConvertPkcs12ToPem(key, CertPassword(), profile_ / "key.pem", profile_ / "ca.pem");
            ADD_FAILURE() << "converted";
        } catch (const sslpp::CKeyFileError& e) {
            if (key == fifo)
                EXPECT_EQ(0u, e.Cause().find(said)) << e.Cause();
            else
                EXPECT_EQ(said, e.Cause());
            EXPECT_EQ(std::string::npos, e.Cause().find("выполните")) << e.Cause();
        }
        EXPECT_EQ("<missing>", profile_.Read("key.pem"));
    }
}

TEST_F(Pkcs12Test, ChainKeepsItsOrder)
{
    ASSERT_EQ(Convert(CertFile("chain.p12"), CertPassword()), 0);
    const std::string ca = profile_.Read("ca.pem");
    BIO* bio = BIO_new_mem_buf(ca.data(), static_cast<int>(ca.size()));
    X509* first = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(first, nullptr);
    char name[256];
    X509_NAME_oneline(X509_get_subject_name(first), name, sizeof name);
    X509_free(first);
    EXPECT_STREQ(name, "/CN=Test intermediate CA");
}

TEST_F(Pkcs12Test, FailuresLeaveEarlierFilesAsTheyWere)
{
    const std::string notPkcs12 = profile_.Write("not.p12", "plain text");
    struct Row
    {
        const char* name;
        std::string file;
        std::string password;
        const char* warning;
    };
    const Row rows[] = {
        {"wrong password", CertFile("client.p12"), "wrong", "Error on parsing PKCS12 structure ["},
        {"damaged file", CertFile("client.pem"), CertPassword(), "Error on reading PKCS structure ["},
        {"not PKCS#12", notPkcs12, CertPassword(), "Error on reading PKCS structure ["},
        {"EC key", CertFile("ec.p12"), CertPassword(), "Error on writing private key to PEM ["},
        {"empty password", CertFile("client.p12"), "", "не задан пароль ключа KeyPassword"},
        {"missing file", profile_ / "missing.p12", CertPassword(), "CFileBio: Ошибка при попытке открытия файла "},
        {"no file configured", "", "", "CFileBio: Ошибка при попытке открытия файла "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        profile_.Write("key.pem", "earlier key");
        profile_.Write("ca.pem", "earlier chain");
        log_.Clear();
        EXPECT_EQ(Convert(row.file, row.password), -1);
        EXPECT_EQ(keyFile_, row.file);
        EXPECT_EQ(caFile_, "configured-ca.pem");
        EXPECT_EQ(profile_.Read("key.pem"), "earlier key");
        EXPECT_EQ(profile_.Read("ca.pem"), "earlier chain");
        EXPECT_EQ(log_.Count(row.warning, ulmarsh::LOG_WAR), 1) << log_.All();
        EXPECT_EQ(log_.Count(CertPassword()), 0);
    }
    EXPECT_EQ(ReadFile(CertFile("client.p12")).empty(), false);
}

// A key file that group or others may read is still converted, with a WAR
// line naming it and its mode; the register user's own 0600 or 0400 file
// gets none.
TEST_F(Pkcs12Test, KeyFileOthersMayReadIsSaid)
{
    const std::string key = profile_.Write("terminal.p12", ReadFile(CertFile("client.p12")));
    const struct
    {
        mode_t mode;
        const char* said;
    } rows[] = {{0600, nullptr}, {0400, nullptr}, {0640, "права 0640"}, {0604, "права 0604"}, {0644, "права 0644"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        ASSERT_EQ(chmod(key.c_str(), row.mode), 0);
        log_.Clear();
        EXPECT_EQ(Convert(key, CertPassword()), 0) << log_.All();
        const std::string line = "Файл ключа " + key + " доступен для чтения группе или другим пользователям (" +
                                 (row.said ? row.said : "") +
                                 "): он должен принадлежать пользователю кассы, права "
                                 "0600 или 0400";
        EXPECT_EQ(log_.Count(line, ulmarsh::LOG_WAR), row.said ? 1 : 0) << log_.All();
        EXPECT_EQ(log_.Count("доступен для чтения группе"), row.said ? 1 : 0) << log_.All();
        EXPECT_EQ(log_.Count(CertPassword()), 0);
    }
}

// Another user's key file would speak for the terminal: it is refused,
// judged by what was opened (through a link too), with a first cause that
// names the file, its owner and mode and whose key it is, and no command
// (it is that user's, for that user's terminal); no key file is written.
TEST_F(Pkcs12Test, AnotherUsersKeyFileIsRefused)
{
    if (!test_support::CanBecomeNobody()) GTEST_SKIP() << "needs root and the user nobody";
    const std::string key = profile_.Write("terminal.p12", ReadFile(CertFile("client.p12")));
    ASSERT_EQ(chmod(key.c_str(), 0600), 0);
    ASSERT_EQ(chown(key.c_str(), getpwnam("nobody")->pw_uid, static_cast<gid_t>(-1)), 0);
    const std::string link = profile_ / "link.p12";
    ASSERT_EQ(symlink(key.c_str(), link.c_str()), 0);
    for (const std::string& path : {key, link}) {
        SCOPED_TRACE(path);
        log_.Clear();
        std::string cause;
        keyFile_ = path;
        caFile_ = "configured-ca.pem";
        EXPECT_EQ(
            loyalty::ConvertCertificates(*client_, profile_.Path(), path, CertPassword(), keyFile_, caFile_, &cause),
            -1);
        // Named as opened; nobody's key is nobody's, never copied for root.
        EXPECT_EQ(cause, "Файл ключа или сертификата " + key +
                             " (владелец nobody, права 0600): не используется и оставлено как есть; это ключ "
                             "пользователя nobody: "
                             "каждый пользователь указывает в настройках свой файл ключа, выданный его терминалу")
            << log_.All();
        EXPECT_EQ(keyFile_, path);
        EXPECT_NE(access((profile_ / "key.pem").c_str(), F_OK), 0);
    }
}

TEST_F(Pkcs12Test, PlantedLinkIsReplacedAndItsTargetUntouched)
{
    const std::string target = profile_.Write("elsewhere", "not to be touched");
    ASSERT_EQ(symlink(target.c_str(), (profile_ / "key.pem").c_str()), 0);
    ASSERT_EQ(Convert(CertFile("client.p12"), CertPassword()), 0);
    EXPECT_EQ(ReadFile(target), "not to be touched");
    struct stat info
    {};
    ASSERT_EQ(lstat((profile_ / "key.pem").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(KeyOpensWith(profile_.Read("key.pem"), CertPassword()));
}

// Two clients of one profile convert at once while a reader watches: the
// reader only ever sees whole files.
TEST_F(Pkcs12Test, ConcurrentConversionsNeverShowAPartialFile)
{
    std::atomic<bool> done{false};
    std::atomic<int> partial{0};
    std::thread reader([&] {
        while (!done) {
            const std::string key = profile_.Read("key.pem");
            if (key != "<missing>" &&
                (Count(key, "-----END CERTIFICATE-----") != 1 || !KeyOpensWith(key, CertPassword())))
                ++partial;
        }
    });
    auto convert = [&] {
        for (int i = 0; i < 15; ++i) {
            std::string key = CertFile("client.p12");
            std::string ca;
            EXPECT_EQ(sslpp::ConvertPkcs12ToPem(key, CertPassword(), profile_ / "key.pem", profile_ / "ca.pem"), 1);
        }
    };
    std::thread first(convert);
    std::thread second(convert);
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(partial, 0);
}

TEST_F(Pkcs12Test, CertificateDescriptionGivesDatesAndNames)
{
    ASSERT_EQ(Convert(CertFile("client.p12"), CertPassword()), 0);
    log_.Clear();
    loyalty::LogCertificateFile(*client_, profile_ / "key.pem");
    EXPECT_EQ(log_.Count("Информация о сертификате ключа " + (profile_ / "key.pem")), 2);  // entry and exit
    const auto lines = log_.TextsAt(ulmarsh::LOG_INF);
    ASSERT_EQ(lines.size(), 1u) << log_.All();
    EXPECT_EQ(lines[0].rfind("BeginDate=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" SubjectName: CN=Test cash register client  IssuerName: CN=Test processing centre CA "),
              std::string::npos)
        << lines[0];

    log_.Clear();
    loyalty::LogCertificateFile(*client_, profile_.Write("empty.pem", ""));
    EXPECT_EQ(log_.TextsAt(ulmarsh::LOG_ERR), std::vector<std::string>{"error on PEM_read_bio_X509_AUX"});
}

// With no password set, neither the conversion nor the TLS set-up of an
// encrypted key may ask for a pass phrase on the terminal: a child on a
// pseudo-terminal must finish on its own, having printed nothing.
// OpenSSL names a system error by the C library's text, in the locale's
// character set: the exception reads it in UTF-8.
class OpensslErrorText : public testing::TestWithParam<const char*>
{};

TEST_P(OpensslErrorText, SystemErrorReadsInUtf8)
{
    const test_support::CThreadLocale locale(GetParam());
    ASSERT_TRUE(locale.Made()) << GetParam();
    ERR_clear_error();
    ERR_raise(ERR_LIB_SYS, EACCES);
    const std::string what = sslpp::CSSLException("Ошибка").what();
    EXPECT_NE(std::string::npos, what.find(test_support::kAccessDenied)) << what;
}

INSTANTIATE_TEST_SUITE_P(Locales, OpensslErrorText,
                         testing::Values(test_support::kToolLocale, test_support::kHostLocale));

TEST(NoPromptTest, EmptyPasswordNeverAsksOnTheTerminal)
{
    CTempDir profile;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        try {
            sslpp::ConvertPkcs12ToPem(CertFile("client.p12"), "", profile / "key.pem", profile / "ca.pem");
        } catch (const std::exception&) {
            ++failures;
        }
        CTestClientHolder client;
        if (loyalty::SetUpTlsContext(*client, *client, CertFile("encrypted_key.pem"), "", CertFile("ca.pem")) != 0)
            ++failures;
        _exit(failures == 2 ? 0 : 1);
    }
    std::string output;
    int status = 0;
    // A prompt on the terminal is a wait for an answer: the child is ended
    // once it shows. The bound is only for one that waits without a word.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(child, &status, WNOHANG) == 0) {
        const bool prompted = output.find("pass phrase") != std::string::npos;
        if (prompted || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child waits on the terminal: " << output;
        }
        char buffer[256];
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(terminal, &ready);
        timeval wait{0, 100000};
        if (select(terminal + 1, &ready, nullptr, nullptr, &wait) > 0) {
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n > 0) output.append(buffer, static_cast<size_t>(n));
        }
    }
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output.find("pass phrase"), std::string::npos) << output;
}

}  // namespace
}  // namespace qor_test
