// The operation store as the core runs it: the framework booted with the core
// module, the SQL module and the loyalty objects, a profile with its "base"
// directory, and offline accruals shaped as a cash register sends them.
#pragma once

#include <memory>
#include <string>

#include "data_provider_interface.h"
#include "db_client_interface.h"
#include "smart_interface.h"
#include "support/FrameworkHost.h"

namespace bench {

using Store = ulmarsh::SI<loyalty::IDBClient>;
using Operation = ulmarsh::SI<loyalty::IDbOperation>;
using Provider = ulmarsh::SI<sqlite_objects::ISpecificDataProvider_V4>;

class CStoreRig {
public:
    // Boots the kit in a fresh profile; rowLimit and timeLimitDays become the
    // stores' RowLimit and TimeLimit. Fails the program when it cannot.
    explicit CStoreRig(long rowLimit = 10000, int timeLimitDays = 90);

    // The configured store after a successful Init (fails the program else).
    Store Open(const char* name = "KestrinDbClient") const;
    // A connection of its own to the database file, through the SQL module
    // (so that the triggers' SQL functions exist).
    Provider Raw() const;
    // Runs a script through Raw(); fails the program when it fails.
    void Exec(const std::string& script) const;

    // An offline accrual of three cheque items, its transaction identifier
    // id, with status and cheque chequeId.
    Operation MakeOperation(const std::string& id, const char* status, const std::string& chequeId) const;

    std::string DbPath() const { return m_host->Profile() / "base/qor.db3"; }
    const test_support::CTempDir& Profile() const { return m_host->Profile(); }

private:
    std::unique_ptr<test_support::CFrameworkHost> m_host;
};

// Environment defaults with these store limits.
std::string StoreEnv(long rowLimit, int timeLimitDays);

}  // namespace bench
