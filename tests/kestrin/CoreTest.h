// The core "QOR" of the test configuration, created through the real
// framework with the store, the plain client (a real PKCS#12 file from the
// test certificates), the log manager and the cheque builder over the script
// module, in a fresh temporary profile.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kestrin_interface.h"
#include "smart_interface.h"
#include "support/FrameworkHost.h"
#include "support/LogCapture.h"

namespace kestrin_test {

using Core = ulmarsh::SI<loyalty::IKestrin>;

class CoreTest : public ::testing::Test
{
protected:
    void SetUp() override { Boot(); }
    void TearDown() override { m_host.reset(); }

    // Boots the kit afresh in a new profile; attributes (such as
    // ` Terminal="T1"`) are added to the environment file's root, after the
    // client's key file (keyFile, the test certificates' own when empty)
    // and password.
    void Boot(const std::string& attributes = "", const std::string& keyFile = "");
    // A new core; empty when its creation failed.
    Core Create() const;

    // The " - ok" lines of the initialisation steps logged so far, in order.
    std::vector<std::string> Steps() const;
    // The object name of core.
    static std::string Name(loyalty::IKestrin* core);
    // The per-terminal directory of the default identity, with its '/'.
    std::string TerminalDir() const { return m_host->Profile() / "1001/Shop7/POS2/"; }
    // The names in the application's profile directory, sorted.
    std::vector<std::string> ProfileEntries() const;

    static const std::vector<std::string> kInitSteps;
    static const std::vector<std::string> kUnInitSteps;

    test_support::CLogCapture log;
    std::unique_ptr<test_support::CFrameworkHost> m_host;
};

}  // namespace kestrin_test
