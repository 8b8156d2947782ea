/*
 * Boots a framework host from an environment document built in memory and gives tests what they
 * check it by: log lines, object names and the profile directory. Boot has to run before Create or
 * ProfileEntries, as both go through the host it makes.
 */
#include "CoreTest.h"

#include <algorithm>
#include <filesystem>

#include "TestCerts.h"
#include "log_levels.h"
#include "object_interface.h"
#include "support/SettingsClaim.h"
#include "test_paths.h"

namespace kestrin_test {

const std::vector<std::string> CoreTest::kInitSteps = {
    "InitProfile - ok",      "SetUniqueQorID - ok",  "LockProfile - ok", "SetMorvaneVersionInfo - ok",
    "InitDbClient - ok",     "InitBatchLoader - ok", "InitLogMgr - ok",  "InitMorvane - ok",
    "InitChequeBuilder - ok"};

// The exact reverse of kInitSteps, so a step added there needs its counterpart at the mirrored
// place here.
const std::vector<std::string> CoreTest::kUnInitSteps = {
    "UnInitChequeBuilder - ok", "UnInitMorvane - ok",    "UnInitLogMgr - ok",
    "UnInitBatchLoader - ok",   "UnInitDbClient - ok",   "UnSetMorvaneVersionInfo - ok",
    "UnLockProfile - ok",       "UnSetUniqueQorID - ok", "UnInitProfile - ok"};

void CoreTest::Boot(const std::string& attributes, const std::string& keyFile)
{
    test_support::ExpectSettingsClaim();
    // Destroys the old host first; the assignment below alone would build the new one while the
    // old still lived.
    m_host.reset();
    const std::string env =
        "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
        "<EnvVars Version=\"1.4\" KeyFilePath=\"" +
        (keyFile.empty() ? qor_test::CertFile("client.p12") : keyFile) + "\" KeyPassword=\"" +
        qor_test::CertPassword() + "\"" + attributes + "/>";
    m_host = std::make_unique<test_support::CFrameworkHost>(FRAMEWORK_LIBRARY, KESTRIN_TEST_CONFIG, env);
}

Core CoreTest::Create() const
{
    return m_host->Create<loyalty::IKestrin>("QOR");
}

std::vector<std::string> CoreTest::Steps() const
{
    std::vector<std::string> steps;
    const std::string suffix = " - ok";
    // The strict size test keeps the subtraction from wrapping and drops a bare suffix.
    // "InitProfile - ok" has 16 characters, so its compare starts at 11.
    for (const std::string& text : log.TextsAt(ulmarsh::LOG_INF))
        if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            steps.push_back(text);
    return steps;
}

std::string CoreTest::Name(loyalty::IKestrin* core)
{
    return ulmarsh::SI<ulmarsh::IObject>(core)->GetObjectName();
}

std::vector<std::string> CoreTest::ProfileEntries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_host->Profile().Path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrin_test
