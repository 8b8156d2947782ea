// The core module loaded through the real framework with the SQL module and
// the loyalty objects, two stores over base/qor.db3 in a temporary profile,
// and helpers to put rows into the file and read them back behind the
// stores' backs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data_provider_interface.h"
#include "db_client_interface.h"
#include "smart_interface.h"
#include "support/FaultVfs.h"
#include "support/FrameworkHost.h"
#include "support/LogCapture.h"
#include "support/SqliteCli.h"

namespace kestrin_test {

using Store = ulmarsh::SI<loyalty::IDBClient>;
using Operation = ulmarsh::SI<loyalty::IDbOperation>;
using Provider = ulmarsh::SI<sqlite_objects::ISpecificDataProvider_V4>;
using test_support::Cli;

class StoreTest : public ::testing::Test
{
protected:
    // Boots the kit with the default environment.
    void SetUp() override { Boot(test_support::CFrameworkHost::kDefaultEnv); }
    void TearDown() override;
    // Boots the kit afresh, in a new profile, with the environment text env
    // (RowLimit, TimeLimit).
    void Boot(const std::string& env);

    // The configured store (Init not run).
    Store Create(const char* name = "KestrinDbClient") const;
    // The configured store after a successful Init.
    Store Open(const char* name = "KestrinDbClient") const;
    // A connection of its own to the database file, through the SQL module.
    Provider Raw() const;
    // Runs a script through a connection of its own; a failure fails the test.
    void Exec(const std::string& script) const;
    // The first column of the first row of sql as text ("<none>" when none).
    std::string Query(const std::string& sql) const;

    // A new operation over a transaction request with identifier id (made
    // when empty) and the date-time 2026-01-05 09:30:00.
    Operation MakeOperation(const std::string& id, const char* status, const char* chequeId = "") const;

    // Runs operation with a fault (action) at its 1st, 2nd, ... read, write
    // or sync until it runs without one, which must give 0 or more. After
    // each fault the file passes its integrity check and afterFault(result)
    // runs; beforeEach, when given, runs before each try, unarmed. The
    // number of faults.
    int RunWithFaults(test_support::CFaultVfs& vfs, test_support::CFaultVfs::Op op,
                      const std::function<int()>& operation, const std::function<void(int)>& afterFault,
                      test_support::CFaultVfs::Action action = test_support::CFaultVfs::Action::Fail,
                      const std::function<void()>& beforeEach = {}) const;

    std::string DbPath() const { return m_host->Profile() / "base/qor.db3"; }
    ulmarsh::IFactory* Factory() const { return m_host->Factory(); }

    test_support::CLogCapture log;
    std::unique_ptr<test_support::CFrameworkHost> m_host;
};

}  // namespace kestrin_test
