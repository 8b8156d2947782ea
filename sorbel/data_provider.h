// CDataProvider: the configured object "QorDb", one connection to the
// operation database.
#pragma once

#include <memory>
#include <string>

#include "connection.h"
#include "data_provider_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "sql_error.h"

namespace sorbel {

// Settings (configuration attributes): dbpath, the database file (opened at
// creation; a failure fails OnCreate); timeout, how long a busy database is
// waited for, in ms (default 60000); trace "on" logs statement texts at DBG.
// ResetOnInit is accepted and ignored.
class CDataProvider : public ulmarsh::CObjectEx,
                      public ulmarsh::CInterfaceImpl<sqlite_objects::ISpecificDataProvider_V4>
{
public:
    static constexpr const char* TypeId = "3A3ACC73-C582-45c3-A793-D032CC627AD7";

    explicit CDataProvider(ulmarsh::ISysObject* node);

    int OnCreate() override;
    void OnDestroy() override;
    const char* GetErrorText(int code) override;
    const char* GetLastErrorText(int code) override;

    sqlite_objects::IStatement* GetStatement(const char* sql) override;
    int Execute(const char* script) override;
    int BeginTransaction() override;
    int Commit() override;
    int Rollback() override;
    int CreateLock() override;
    int AddRefLock(int lockId) override;
    int ReleaseLock(int lockId) override;
    int TableExists(const char* table, bool* exists) override;
    int ColumnExists(const char* table, const char* column, bool* exists) override;

private:
    // Records a call out of order (-21) with text.
    int Misuse(const std::string& text);

    std::shared_ptr<CConnection> m_connection;
    // Written under the connection's mutex; the text lives until the next
    // error.
    CSqlError m_error;
};

}  // namespace sorbel
