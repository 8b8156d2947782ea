// The operation store as the core runs it: the framework booted with the core
// module, the SQL module and the loyalty objects, a profile with its "base"
// directory, and offline accruals shaped as a cash register sends them; the
// core itself and the batch uploader over the same profile.
#pragma once

#include <memory>
#include <string>

#include "auth_request_interface.h"
#include "data_provider_interface.h"
#include "db_client_interface.h"
#include "kestrin_interface.h"
#include "smart_interface.h"
#include "support/FrameworkHost.h"

namespace bench {

using Store = ulmarsh::SI<loyalty::IDBClient>;
using Operation = ulmarsh::SI<loyalty::IDbOperation>;
using Provider = ulmarsh::SI<sqlite_objects::ISpecificDataProvider_V4>;
using Core = ulmarsh::SI<loyalty::IKestrin>;

class CStoreRig
{
public:
    // Boots the kit in a fresh profile; rowLimit and timeLimitDays become the
    // stores' RowLimit and TimeLimit, attributes (` Name="value"`) go on the
    // environment's root too. Fails the program when it cannot.
    explicit CStoreRig(long rowLimit = 10000, int timeLimitDays = 90, const std::string& attributes = "");

    // The configured store after a successful Init (fails the program else).
    Store Open(const char* name = "KestrinDbClient") const;
    // The core "QOR" after a successful Init (fails the program else).
    Core OpenCore() const;
    // The configured object name as interface I; empty when not created.
    template <class I>
    ulmarsh::SI<I> Create(const char* name) const
    {
        return m_host->Create<I>(name);
    }
    // A connection of its own to the database file, through the SQL module
    // (so that the triggers' SQL functions exist).
    Provider Raw() const;
    // Runs a script through Raw(); fails the program when it fails.
    void Exec(const std::string& script) const;

    // An offline accrual of three cheque items, its transaction identifier
    // id, with status and cheque chequeId.
    Operation MakeOperation(const std::string& id, const char* status, const std::string& chequeId) const;

    std::string DbPath() const { return m_host->Profile() / "base/qor.db3"; }
    // The core's database: under its terminal's directory (PartnerID,
    // Location and Terminal of the configuration).
    std::string CoreDbPath() const { return m_host->Profile() / "1001/Shop7/POS2/base/qor.db3"; }
    const test_support::CTempDir& Profile() const { return m_host->Profile(); }

private:
    std::unique_ptr<test_support::CFrameworkHost> m_host;
};

// An accrual as a cash register sends it to the core: card by number, paid
// in cash (so that it may be kept offline).
ulmarsh::SI<loyalty::IAuthRequest> MakeAccrual(const Core& core);

// Environment defaults with these store limits and attributes.
std::string StoreEnv(long rowLimit, int timeLimitDays, const std::string& attributes = "");

}  // namespace bench
