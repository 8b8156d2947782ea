// The core as a host built against an older kit sees it: asked by each
// version's identifier and called by raw table slot, with none of the core's
// headers. A reordered or missing operation moves a slot and fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "test_paths.h"
#include "TestCerts.h"
#include "interface.h"
#include "support/CallBySlot.h"
#include "support/FrameworkHost.h"
#include "support/LogCapture.h"

namespace {

using test_support::CallOperation;

// The published operation numbers (from 1) of the 1.11 list.
constexpr int kFlushTimeoutGetter = 85;
constexpr int kSha1 = 88;
constexpr int kGetVersion = 91;
constexpr int kGetScriptPath = 93;
constexpr int kSetBackgroundFlushPeriod = 95;
constexpr int kEnableConnectControl = 101;
constexpr int kCreateReverseResponse = 113;

// One version: its identifier and how many client operations precede the
// core's own (which start at operation 80 of the 1.11 list).
struct Version
{
    const char* id;
    int clientOperations;
    int lastOperation;
};

const Version kVersions[] = {
    {"loyalty::IKestrin(1.8.1)", 73, 91},   {"loyalty::IKestrin(1.9)", 75, 94},   {"loyalty::IKestrin(1.10)", 79, 100},
    {"loyalty::IKestrin(1.10.1)", 79, 100}, {"loyalty::IKestrin(1.11)", 79, 114},
};

// The slot (from 0, after Interface's) of operation in version, or -1 when
// the version has none.
int Slot(const Version& version, int operation)
{
    if (operation > version.lastOperation) return -1;
    return operation < 80 ? operation - 1 : version.clientOperations + operation - 80;
}

class CoreSlots : public ::testing::TestWithParam<Version>
{
protected:
    test_support::CLogCapture log;
    test_support::CFrameworkHost host{
        FRAMEWORK_LIBRARY, KESTRIN_TEST_CONFIG,
        "<EnvVars Version=\"1.4\" KeyFilePath=\"" + qor_test::CertFile("client.p12") + "\"/>"};
};

TEST_P(CoreSlots, EveryVersionReachesTheSameOperations)
{
    const Version& version = GetParam();
    ulmarsh::Interface* core = host.Factory()->CreateObject("QOR", version.id, nullptr);
    ASSERT_NE(nullptr, core) << log.All();

    char digest[41] = {};
    CallOperation<void>(core, Slot(version, kSha1), "abc", digest);
    EXPECT_STREQ("A9993E364706816ABA3E25717850C26C9CD0D89D", digest);

    const std::string text = CallOperation<const char*>(core, Slot(version, kGetVersion));
    EXPECT_TRUE(text.rfind("0.0.0.0 ", 0) == 0 || std::count(text.begin(), text.end(), '.') == 3) << text;
    EXPECT_EQ(60, CallOperation<int>(core, Slot(version, kFlushTimeoutGetter)));

    if (Slot(version, kGetScriptPath) >= 0) {
        EXPECT_STREQ("", CallOperation<const char*>(core, Slot(version, kGetScriptPath)));
    }
    // Without a batch uploader.
    if (Slot(version, kSetBackgroundFlushPeriod) >= 0) {
        EXPECT_EQ(-592, CallOperation<int>(core, Slot(version, kSetBackgroundFlushPeriod), 120));
    }
    if (Slot(version, kEnableConnectControl) >= 0) {
        // Not initialised.
        EXPECT_EQ(-595, CallOperation<int>(core, Slot(version, kEnableConnectControl), true));
        EXPECT_STREQ("", core->GetLastErrorText(-595));
    }
    if (Slot(version, kCreateReverseResponse) >= 0) {
        auto* response = CallOperation<ulmarsh::Interface*>(core, Slot(version, kCreateReverseResponse));
        ASSERT_NE(nullptr, response);
        EXPECT_NE(nullptr, response->QueryInterface("loyalty::IReverseResponse"));
        response->Release();
        response->Release();
    }

    // The chain: the core's own text, the client's, none.
    EXPECT_STREQ("Ошибка при обращении к базе данных", core->GetErrorText(-598));
    EXPECT_NE(nullptr, core->GetErrorText(-583));
    EXPECT_EQ(nullptr, core->GetErrorText(12345));
    // The other versions are parts of the same object.
    for (const Version& other : kVersions) {
        ulmarsh::Interface* part = core->QueryInterface(other.id);
        ASSERT_NE(nullptr, part) << other.id;
        EXPECT_STREQ(core->GetErrorText(-594), part->GetErrorText(-594));
        part->Release();
    }
    core->Release();
}

INSTANTIATE_TEST_SUITE_P(Versions, CoreSlots, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<Version>& info) {
                             std::string name = info.param.id + std::strlen("loyalty::IKestrin(");
                             name.pop_back();
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return "V" + name;
                         });

}  // namespace
