// The core before Init: its children and configured settings, the settings
// table, the interfaces it answers and its small services.
#include <functional>
#include <string>
#include <vector>

#include "CoreTest.h"
#include "log_levels.h"
#include "support/TestSecrets.h"

namespace kestrin_test {
namespace {

using ulmarsh::LOG_ERR;
using ulmarsh::LOG_INF;

// Exercises a core that is created but never initialised, checking it through return codes,
// getters and the captured log. Tests that need other configuration call Boot with extra
// attributes first, then Create, which reads the configuration and yields a null pointer on
// failure. Creation itself writes setting and error lines, so where only the lines of later calls
// matter the log is cleared after Create. The setter tests pair the two views: a getter shows what
// was kept, the log shows what was reported.
const char* const kNoBatchLoader =
    "Выгрузка батчей недоступна по причине ошибки или запрещена конфигурацией приложения";

using CoreSettings = CoreTest;

TEST_F(CoreSettings, ConfiguredValuesReachTheClientAndAForbiddenUploaderIsReportedOnce)
{
    // No setter is called in this test, so the values read below come from the configuration
    // applied during creation. A forbidden uploader still leaves a usable core, with one error
    // line.
    Core core = Create();
    ASSERT_TRUE(core.Get()) << log.All();
    EXPECT_EQ(1, log.Count(kNoBatchLoader, LOG_ERR)) << log.All();
    EXPECT_EQ(0, log.Count("ошибка при создании объекта Fennow"));
    EXPECT_STREQ("POS2", core->GetTerminal());
    EXPECT_STREQ("Shop7", core->GetLocation());
    EXPECT_EQ(1001, core->GetPartnerID());
    EXPECT_EQ(5, core->GetConnectTimeout());
    EXPECT_EQ(7, core->GetSendRecvTimeout());
    EXPECT_EQ(60, core->GetFlushTimeout());
    EXPECT_STREQ("", core->GetConnectionString());
    // The configured settings are applied in the published order (the
    // period's line is its error, the passwords have none).
    const std::vector<std::string> order = {"CertFilePath = ",
                                            "KeyFilePath = ",
                                            "FlushTimeout = ",
                                            "TCP Таймаут подключения к ПЦ ",
                                            "Строка подключения к ПЦ ",
                                            "Location ",
                                            "Партнер ",
                                            "TCP Таймаут ожидания ответа от ПЦ ",
                                            "Терминал ",
                                            "ProxyHost = ",
                                            "ProxyPort = ",
                                            "UserId = "};
    // Collects the matching prefixes in the order they were logged, so a missing, repeated or
    // swapped setting makes the vectors differ.
    std::vector<std::string> applied;
    bool applying = false;
    for (const test_support::CLogLine& line : log.Lines()) {
        // Turns true at the line that announces the defaults and stays true, so similar lines
        // logged earlier are ignored.
        applying = applying || line.text == "Заполнение умолчательных значений свойств";
        // No prefix in the list begins another, so a log line adds at most one entry. A line
        // shorter than the prefix simply compares unequal.
        for (const std::string& start : order)
            if (applying && line.text.compare(0, start.size(), start) == 0) applied.push_back(start);
    }
    EXPECT_EQ(order, applied) << log.All();

    // Without an uploader every upload control gives -592 and logs why.
    log.Clear();
    EXPECT_EQ(-592, core->SetBkgndFlushPeriod(120));
    EXPECT_EQ(-592, core->GetBkgndFlushPeriod());
    EXPECT_EQ(-592, core->SetBackgroundFlushPeriod(30));
    EXPECT_EQ(-592, core->GetBackgroundFlushPeriod());
    EXPECT_EQ(-592, core->EnableBkgndFlush(1));
    // The log was cleared after creation, so the five calls above account for one line each;
    // without the clear, the line from creation would make it six.
    EXPECT_EQ(5, log.Count(kNoBatchLoader, LOG_ERR)) << log.All();
}

TEST_F(CoreSettings, PartnerIdIsReadAsALeadingNumber)
{
    // Digits are read up to the first other character: "123abc" gives 123, while "abc" and an
    // empty text give 0. The last row is the largest signed 64-bit value, so parsing through a
    // narrower type would fail it.
    const struct
    {
        const char* text;
        long long partner;
    } rows[] = {{"", 0}, {"abc", 0}, {"123abc", 123}, {"-17", -17}, {"9223372036854775807", 9223372036854775807LL}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Boot(std::string(" PartnerID=\"") + row.text + "\"");
        // The core is scoped to the loop body, so this handle is gone before the next row calls
        // Boot again.
        Core core = Create();
        ASSERT_TRUE(core.Get()) << log.All();
        EXPECT_EQ(row.partner, core->GetPartnerID());
    }
}

TEST_F(CoreSettings, AnUploaderThatCannotBeCreatedFailsTheCreation)
{
    // Here the uploader is wanted but can't be made, which is fatal to creation, unlike the
    // forbidden uploader of the first test.
    Boot(" DontUseBatchLoader=\"0\"");
    EXPECT_FALSE(Create().Get());
    EXPECT_EQ(1, log.Count("ошибка при создании объекта BatchLoader", LOG_ERR)) << log.All();
}

TEST_F(CoreSettings, SettersLogKeepAndPassOnAsTheirRowSays)
{
    Core core = Create();
    ASSERT_TRUE(core.Get());
    log.Clear();
    // All three calls return 0, but only the non-empty text is kept. An empty text and NULL are
    // both logged as "" and leave the earlier host in place, hence two such lines below and an
    // unchanged getter.
    EXPECT_EQ(0, core->SetProxyHost("proxy.example"));
    EXPECT_EQ(0, core->SetProxyHost(""));
    EXPECT_EQ(0, core->SetProxyHost(nullptr));
    EXPECT_STREQ("proxy.example", core->GetProxyHost());
    EXPECT_EQ(2, log.Count("ProxyHost = \"\"", LOG_INF)) << log.All();

    EXPECT_EQ(0, core->SetConnectionString(nullptr));
    EXPECT_STREQ("", core->GetConnectionString());
    EXPECT_EQ(0, core->SetTerminal("T9"));
    EXPECT_EQ(1, log.Count("Терминал \"T9\"", LOG_INF));
    EXPECT_STREQ("T9", core->GetTerminal());
    // Negative numbers are stored as given: -3 here and -1 for the flush timeout are accepted with
    // 0 and read back unchanged.
    EXPECT_EQ(0, core->SetSendRecvTimeout(-3));
    EXPECT_EQ(-3, core->GetSendRecvTimeout());
    EXPECT_EQ(0, core->SetProxyPort(3128));
    EXPECT_EQ(3128, core->GetProxyPort());
    EXPECT_EQ(0, core->SetFlushTimeout(-1));
    EXPECT_EQ(-1, core->GetFlushTimeout());
    const long long partner = 77;
    EXPECT_EQ(0, core->SetPartnerID(partner));
    EXPECT_EQ(1, log.Count("Партнер 77", LOG_INF));

    // Secrets reach the client, never the log.
    EXPECT_EQ(0, core->SetKeyPassword(test_support::kKeyPassword));
    EXPECT_EQ(0, core->SetProxyUserPassword(test_support::kProxyUserPass));
    EXPECT_STREQ(test_support::kKeyPassword, core->GetKeyPassword());
    EXPECT_STREQ(test_support::kProxyUserPass, core->GetProxyUserPassword());
    // An empty password is accepted with 0 yet doesn't erase the stored one, the same rule as for
    // the proxy host.
    EXPECT_EQ(0, core->SetProxyUserPassword(""));
    EXPECT_STREQ(test_support::kProxyUserPass, core->GetProxyUserPassword());
    EXPECT_EQ(0, log.Count(test_support::kKeyPassword)) << log.All();
    EXPECT_EQ(0, log.Count(test_support::kProxyUserPass)) << log.All();
}

// Each setter's line, exactly: its wording, the value's form (a text in
// double quotes, NULL as ""), the space two lines end with; secrets none.
TEST_F(CoreSettings, EachSetterLogsItsOwnLine)
{
    Core core = Create();
    ASSERT_TRUE(core.Get());
    // Too large in magnitude for 32 bits, so a narrowed value would show in the logged text. The
    // lambdas capture it by reference, so it has to outlive the rows.
    const long long partner = -9000000000LL;
    const struct
    {
        std::function<void()> set;
        const char* line;  // NULL: nothing logged
    } rows[] = {
        {[&] { core->SetConnectionString(" https://pc.example/ "); },
         "Строка подключения к ПЦ \" https://pc.example/ \""},
        {[&] { core->SetConnectTimeout(-4); }, "TCP Таймаут подключения к ПЦ -4"},
        {[&] { core->SetSendRecvTimeout(30); }, "TCP Таймаут ожидания ответа от ПЦ 30"},
        {[&] { core->SetTerminal(nullptr); }, "Терминал \"\""},
        {[&] { core->SetPartnerID(partner); }, "Партнер -9000000000"},
        {[&] { core->SetLocation("Shop 9"); }, "Location \"Shop 9\""},
        {[&] { core->SetCertFilePath("/certs/ca.pem"); }, "CertFilePath = \"/certs/ca.pem\""},
        {[&] { core->SetKeyFilePath("/certs/key.p12"); }, "KeyFilePath = \"/certs/key.p12\" "},
        {[&] { core->SetProxyHost("proxy.example"); }, "ProxyHost = \"proxy.example\""},
        {[&] { core->SetProxyPort(3128); }, "ProxyPort = 3128 "},
        {[&] { core->SetProxyUserId("cashier"); }, "UserId = \"cashier\""},
        {[&] { core->SetFlushTimeout(45); }, "FlushTimeout = 45"},
        {[&] { core->SetKeyPassword(test_support::kKeyPassword); }, nullptr},
        {[&] { core->SetProxyUserPassword(test_support::kProxyUserPass); }, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line != nullptr ? row.line : "a secret");
        // All rows share one core, so the log is emptied before each setter to keep the previous
        // row's line out of the comparison.
        log.Clear();
        row.set();
        // The whole list is compared, not just searched: a second information line fails the row,
        // and a secret's row expects an empty list.
        const std::vector<std::string> expected =
            row.line != nullptr ? std::vector<std::string>{row.line} : std::vector<std::string>{};
        EXPECT_EQ(expected, log.TextsAt(LOG_INF));
    }
}

TEST_F(CoreSettings, InterfacesAndSmallServices)
{
    Core core = Create();
    ASSERT_TRUE(core.Get());
    ulmarsh::Interface* v10 = core->QueryInterface("loyalty::IKestrin(1.10)");
    ulmarsh::Interface* v101 = core->QueryInterface("loyalty::IKestrin(1.10.1)");
    EXPECT_EQ(v10, v101);
    // Both identifiers give the same pointer, but each successful query holds its own reference
    // and needs its own Release.
    v10->Release();
    v101->Release();
    // The identifier has to match a supported version in full; an unknown version or the bare name
    // gives NULL.
    EXPECT_EQ(nullptr, core->QueryInterface("loyalty::IKestrin(1.10.2)"));
    EXPECT_EQ(nullptr, core->QueryInterface("loyalty::IKestrin"));
    // The plain client has no card mapper.
    EXPECT_EQ(nullptr, core->QueryInterface("loyalty::ICardMapper"));

    // Room for 40 hexadecimal digits and the terminator. The initial text shows that a NULL input
    // leaves the buffer alone, whereas an empty input is hashed as zero bytes and written in upper
    // case.
    char digest[41] = "untouched";
    core->SHA1(nullptr, digest);
    EXPECT_STREQ("untouched", digest);
    core->SHA1("", digest);
    EXPECT_STREQ("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", digest);

    EXPECT_STREQ("Ошибка при обращении к базе данных", core->GetErrorMessage(-598));
    EXPECT_STREQ("", core->GetErrorMessage(12345));
    // The code that has a text in GetErrorMessage gives an empty one here, so the two calls aren't
    // interchangeable.
    EXPECT_STREQ("", core->GetLastErrorMessage(-598));

    EXPECT_EQ(-1, core->DisableConnections());
    EXPECT_EQ(-1, core->EnableConnections());
    EXPECT_EQ(nullptr, core->GetExtensions());
    // The path is refused with -1 and not kept, so the getter still returns an empty text.
    EXPECT_EQ(-1, core->SetScriptPath("/nowhere/script.py"));
    EXPECT_STREQ("", core->GetScriptPath());

    // Before Init: -595 without calling the client.
    EXPECT_EQ(-595, core->Echo());
    EXPECT_EQ(-595, core->LiteEcho());
    EXPECT_EQ(-595, core->EnableConnectControl(false));
    // The plain client has no connection control.
    log.Clear();
    // This returns -1 even before Init, not the -595 of the calls above.
    EXPECT_EQ(-1, core->GetPeriodStep());
    core->SetPeriodStep(5);
    // The result of SetPeriodStep isn't checked, so the second of these two lines is what shows
    // that it was refused as well.
    EXPECT_EQ(2, log.Count("Unsupported function", LOG_ERR)) << log.All();
    EXPECT_STREQ("", core->GetLastErrorText(-1));
}

}  // namespace
}  // namespace kestrin_test
