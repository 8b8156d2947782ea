// The card mapper's and the validator's operations in the slots the
// cash-register program and the other modules call them by.
#include <string>
#include <vector>

#include "MorvaneKit.h"
#include "card_mapper_interface.h"
#include "morvane_1_10_interface.h"
#include "morvane_batch_load_interface.h"
#include "morvane_interface.h"
#include "support/CallBySlot.h"
#include "validator_interface.h"
#include "support/TestSecrets.h"

using loyalty::ICardMapper;
using loyalty::IValidator;
using test_support::CallOperation;
using ulmarsh::Interface;
using ulmarsh::SI;

namespace {

using InterfaceLayout = MorvaneKit;

TEST_F(InterfaceLayout, IdentifiersAreTheSystemsOwn)
{
    EXPECT_STREQ("loyalty::ICardMapper", ICardMapper::IID);
    EXPECT_STREQ("loyalty::IValidator_V2", IValidator::IID);
}

TEST_F(InterfaceLayout, CardMapperAddsClearsMaps)
{
    SI<ICardMapper> mapper = host.Create<ICardMapper>("CardMapper");
    ASSERT_TRUE(mapper.Get());
    char buffer[128] = "";
    EXPECT_EQ(1, CallOperation<int>(mapper.Get(), 0, "4"));
    EXPECT_TRUE(CallOperation<bool>(mapper.Get(), 2, test_support::kCardNumber, 5, buffer));
    CallOperation<void>(mapper.Get(), 1);
    EXPECT_FALSE(CallOperation<bool>(mapper.Get(), 2, test_support::kCardNumber, 5, buffer));
}

TEST_F(InterfaceLayout, ValidatorIntInt64StringDoubleDateTimeClientId)
{
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    ASSERT_TRUE(validator.Get());
    void* v = validator.Get();
    const int count = 201;
    const long long amount = -1;
    const double quantity = -1.0;
    EXPECT_FALSE(CallOperation<bool>(v, 0, "count_limit", &count));
    EXPECT_FALSE(CallOperation<bool>(v, 1, "amount", &amount));
    EXPECT_FALSE(CallOperation<bool>(v, 2, "currency", "64"));
    EXPECT_FALSE(CallOperation<bool>(v, 3, "quantity", &quantity));
    EXPECT_FALSE(CallOperation<bool>(v, 4, "dateTime", "2016"));
    EXPECT_FALSE(CallOperation<bool>(v, 5, "clientid", 0, test_support::kCardNumber));
    const std::string rules[] = {"count_limit", "amount", "currency", "quantity", "dateTime", "clientid"};
    const std::vector<std::string> lines = log.TextsAt(40000);
    ASSERT_EQ(6u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(std::string::npos, lines[i].find(rules[i])) << lines[i];
}

// Every version of the client interface, called by slot: the settings,
// Init's neighbours and the connection switches sit where the published
// order puts them (IMorvane(1.11) repeats 1.10's slots without deriving).
TEST_F(InterfaceLayout, ClientVersionsShareTheirSlots)
{
    SI<Interface> client = host.Create<Interface>("BatchLoaderMorvane");
    ASSERT_TRUE(client.Get());
    EXPECT_TRUE(SI<loyalty::IMorvaneBatchLoad>(client.Get()).Get());
    const char* versions[] = {"loyalty::IMorvane(1.8.1)", "loyalty::IMorvane(1.9)", "loyalty::IMorvane(1.10)",
                              "loyalty::IMorvane(1.11)"};
    EXPECT_STREQ(versions[0], loyalty::IMorvane_1_8::IID);
    EXPECT_STREQ(versions[1], loyalty::IMorvane_1_9::IID);
    EXPECT_STREQ(versions[2], loyalty::IMorvane_1_10::IID);
    EXPECT_STREQ(versions[3], loyalty::IMorvane::IID);
    struct TextSetting
    {
        int set;
        const char* value;
        const char* stored;
    };
    const TextSetting texts[] = {
        {19, " \thttps://centre.example/points\n", "https://centre.example/points"},  // ConnectionString, trimmed
        {25, "T-1", "T-1"},                                                           // Terminal
        {29, "L-2", "L-2"},                                                           // Location
        {31, "ca.pem", "ca.pem"},                                                     // CertFilePath
        {33, "client.p12", "client.p12"},                                             // KeyFilePath
        {35, "key-pass", "key-pass"},                                                 // KeyPassword
        {37, "proxy.example", "proxy.example"},                                       // ProxyHost
        {41, "cashier", "cashier"},                                                   // ProxyUserId
        {43, "proxy-pass", "proxy-pass"},                                             // ProxyUserPassword
    };
    const int ints[] = {21, 23, 39};  // ConnectTimeout, SendRecvTimeout, ProxyPort
    Interface* extensions = nullptr;
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(versions[v]);
        Interface* iface = client->QueryInterface(versions[v]);
        ASSERT_NE(nullptr, iface);
        for (const TextSetting& text : texts) {
            EXPECT_EQ(0, CallOperation<int>(iface, text.set, text.value));
            EXPECT_STREQ(text.stored, CallOperation<const char*>(iface, text.set + 1)) << text.set;
        }
        for (int set : ints) {
            EXPECT_EQ(0, CallOperation<int>(iface, set, 30 + v));
            EXPECT_EQ(30 + v, CallOperation<int>(iface, set + 1)) << set;
        }
        const long long partner = 1000 + v;
        EXPECT_EQ(0, CallOperation<int>(iface, 27, &partner));
        EXPECT_EQ(partner, *CallOperation<const long long*>(iface, 28));
        // An empty or NULL proxy host keeps the one set.
        EXPECT_EQ(0, CallOperation<int>(iface, 37, ""));
        EXPECT_STREQ("proxy.example", CallOperation<const char*>(iface, 38));

        EXPECT_EQ(0, CallOperation<int>(iface, 46));  // UnInit without Init
        EXPECT_EQ(0, CallOperation<int>(iface, 19, ""));
        log.Clear();
        EXPECT_EQ(-583, CallOperation<int>(iface, 47));  // Echo without ConnectionString
        EXPECT_EQ(0, CallOperation<int>(iface, 61));     // DisableConnections
        EXPECT_EQ(0, CallOperation<int>(iface, 62));     // EnableConnections
        EXPECT_EQ(1, log.Count("Неверный адрес подключения к ПЦ", 40000));
        EXPECT_EQ(1, log.Count("TCP подключения запрещены", 20000));
        EXPECT_EQ(1, log.Count("TCP подключения разрешены", 20000));
        Interface* collection = CallOperation<Interface*>(iface, 63);  // GetExtensions
        EXPECT_NE(nullptr, collection);
        if (extensions != nullptr) {
            EXPECT_EQ(extensions, collection);
        }
        extensions = collection;
        iface->Release();
    }
}

}  // namespace
