// CDbClient: the operation store over the SQL module's data provider.
#pragma once

#include <map>
#include <string>

#include "_log_client.h"
#include "data_provider_interface.h"
#include "db_client_interface.h"
#include "db_statements.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "smart_interface.h"

namespace loyalty {

class CDbStatement;

// Keeps no state between calls but the provider and no lock of its own: two
// stores over one file exclude each other per row through LockID, and every
// write of one operation or one list is one transaction of the provider.
class CDbClient : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IDBClient>
{
public:
    static constexpr const char* TypeId = "9453BF2A-E846-4672-823A-9DDE68F13B5D";

    explicit CDbClient(ulmarsh::ISysObject* node);

    int OnCreate() override;
    void OnDestroy() override;

    int Init() override;
    int UnInit() override;
    bool IsDelayedEmpty() override;
    bool IsReverseEmpty() override;
    int AddOperation(IDbOperation* operation, int bLock) override;
    int UpdateOperation(IDbOperation* operation, int bKeepLock) override;
    int AddOperations(const DbOperationList& operations, int bLock) override;
    int UpdateOperations(const DbOperationList& operations, int bKeepLock) override;
    int SelectByStatus(const char* status, DbOperationList& operations, int bLock, int limit, bool bWait) override;
    int SelectByID(const char* id, ulmarsh::SI<IDbOperation>& operation, int bLock, bool bWait) override;
    int SelectForBatch(DbOperationList& operations, int bLock, int limit, bool bWait) override;
    int SelectByCondition(const char* condition, ulmarsh::IObjectCollection* collection) override;
    int CloseCheque(const char* chequeId) override;
    int IsChequeClosed(const char* chequeId, bool& closed) override;
    int IsOperationChequeClosed(const char* id, bool& closed) override;
    int CommitOperations(const DbOperationList& added, const DbOperationList& rewritten) override;

    // What a locked selection stamps and reads: its two statements, the
    // parameter its value binds (0: none) and the column named in the log.
    struct CSelection
    {
        DbSql lock;
        DbSql read;
        int parameter;
        const char* column;
    };

private:
    typedef std::map<std::string, ulmarsh::SI<IDbOperation>> Selected;

    // body's result; a failure becomes its code (-1 when it has none), logged
    // once and kept as the last error.
    template <class Body>
    int Guarded(Body&& body);
    // closed = whether query sql, with value bound to parameter, finds a
    // closed cheque. 0 or a negative code.
    int FindsClosedCheque(DbSql sql, int parameter, const char* value, bool& closed);
    // Whether the one-row query sql finds nothing; true on any failure.
    bool IsEmpty(DbSql sql);

    int GetDbVersion();
    // Brings the file from version to version 5 in one transaction.
    void Convert(int version);
    // Gives version 1's copied rows the operation names of their requests.
    void RestoreOperationTypes();
    void Execute(DbSql script);
    bool TableExists(const char* table);
    void ResetLocks();
    void DeleteOldRows();
    int64_t TimeLimitSeconds();

    void InsertRow(IDbOperation* operation, int lockId, bool final = false);
    void UpdateRow(IDbOperation* operation, int lockId);
    void SaveReverseInfo(IDbOperation* operation);
    // object's XML form under element, with its terminating zero as stored.
    std::string SaveXml(ulmarsh::Interface* object, const char* element);

    int SelectLocked(const CSelection& kind, const char* value, DbOperationList& operations, int bLock, int limit,
                     bool bWait);
    bool ReadRows(CDbStatement& statement, Selected& selected, int lockId, int limit);
    ulmarsh::SI<IDbOperation> ReadOperation(CDbStatement& statement);
    // The object of the XML text in column (Request or Response) of row
    // rowId; a text that does not load is logged with the row.
    ulmarsh::SI<ulmarsh::Interface> RestoreObject(const char* xml, int64_t rowId, const char* column);
    void ReadByCondition(const char* condition, DbOperationList& operations);

    ulmarsh::IObject* Self() { return static_cast<ulmarsh::IObject*>(this); }
    sqlite_objects::ISpecificDataProvider_V4* Provider();

    ulmarsh::SI<sqlite_objects::ISpecificDataProvider_V4> m_provider;
};

}  // namespace loyalty
