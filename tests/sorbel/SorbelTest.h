// The SQL module loaded through the real framework, whose configuration has
// several providers over one database file in the profile's "base" directory
// (made 0777, as the core makes it), and helpers to run SQL through them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "data_provider_interface.h"
#include "smart_interface.h"
#include "statement_interface.h"
#include "support/FrameworkHost.h"
#include "support/SqliteCli.h"
#include "support/TempDir.h"

namespace sorbel_test {

// Every entry of directory as "name inode mode size", a line each, sorted
// by name: what a refusal must leave as it was.
std::string EntriesOf(const std::string& directory);

using Provider = ulmarsh::SI<sqlite_objects::ISpecificDataProvider_V4>;
using Statement = ulmarsh::SI<sqlite_objects::IStatement>;
using Select = ulmarsh::SI<sqlite_objects::IStatementSelect>;

// Configured providers: "QorDb" (the built-in settings: timeout 60000, trace
// on) and "QuietDb" (trace off) and "ImpatientDb" (timeout 50) over
// base/qor.db3; "LinkDb" over base/link.db3; "NoDirDb" in a directory that
// does not exist; "NoPathDb" without dbpath.
class SorbelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override { m_host.reset(); }

    Provider Open(const char* name = "QorDb") const
    {
        return m_host->Create<sqlite_objects::ISpecificDataProvider_V4>(name);
    }
    std::string Base() const { return m_host->Profile() / "base"; }
    std::string DbPath() const { return Base() + "/qor.db3"; }
    // The repair a refusal of the store names: the profile is the store's
    // terminal.
    std::string Repair() const;

    test_support::CTempDir m_configDir;
    std::unique_ptr<test_support::CFrameworkHost> m_host;
};

// Two providers over the one file: "QorDb" (first) and "QuietDb" (second).
class TwoProviders : public SorbelTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    Provider first;
    Provider second;
};

// The statement's last error text for code, "" when it has none.
std::string ErrorText(ulmarsh::Interface* object, int code);
// Runs a script; a failure fails the test.
void Exec(const Provider& provider, const std::string& script);
// The prepared statement as I (empty when it does not answer I).
template <class I>
ulmarsh::SI<I> Prepare(const Provider& provider, const std::string& sql)
{
    ulmarsh::SI<I> statement;
    sqlite_objects::IStatement* raw = provider->GetStatement(sql.c_str());
    if (raw != nullptr) statement = ulmarsh::SI<I>(raw, true);
    return statement;
}
// The first column of the first row of a read-only query; -1 when there is
// no row.
int64_t QueryInt(const Provider& provider, const std::string& sql);
// Steps a write statement once: Step's result.
int StepOnce(const Provider& provider, const std::string& sql);
using test_support::Cli;

}  // namespace sorbel_test
