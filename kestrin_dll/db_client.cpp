/*
 * Keeps operations as rows of a SQLite database, with each request and response saved as XML and
 * rebuilt into objects on reading. Init has to succeed first: it creates the provider, brings the
 * tables to the current layout, resets the locks and deletes old rows. Writers run inside one
 * transaction per call, and the reversal data of a row is saved or deleted together with it.
 * Locking selections stamp rows with a lock id, read back those that carry it and hand the lock to
 * the operations. Exceptions thrown below the interface methods become result codes at an
 * exception boundary.
 */
#include "db_client.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "_log_client.h"
#include "common/date_time_text.h"
#include "common/exception_boundary.h"
#include "common/wall_clock.h"
#include "db_exception.h"
#include "db_statement.h"
#include "exception.h"
#include "factory_interface.h"
#include "form_writer.h"
#include "common/kill_point.h"
#include "lock_holder.h"
#include "oper_lock_interface.h"
#include "operation_status.h"
#include "points_payment.h"
#include "payment_item_interface.h"
#include "saved_form.h"
#include "query_info_interface.h"
#include "refund_request_interface.h"
#include "serializible2xml_interface.h"
#include "transaction_scope.h"
#include "xml_interface.h"

namespace loyalty {

using db_helper_objects::CDbException;
using ulmarsh::SI;

namespace {

// The number is the statement parameter that takes the searched value, in the numbering InsertRow
// uses too (1 for the ID, 7 for the status); the column name serves the log only. 0 means that the
// selection has no value, so SelectLocked binds none and accepts NULL for it.
const CDbClient::CSelection kByStatus = {DbSql::LockByStatus, DbSql::ReadByStatus, 7, "Status"};
const CDbClient::CSelection kByID = {DbSql::LockByID, DbSql::ReadByID, 1, "ID"};
const CDbClient::CSelection kForBatch = {DbSql::LockForBatch, DbSql::ReadForBatch, 0, nullptr};

const char* const kInternalError = "Внутренняя ошибка";

// Columns of the read statements.
enum Column
{
    // Columns are fetched by position, so this order has to match the select list of every read
    // statement: kID is 0, kLockID is 9, kChequeIsOpen is 15. A value added in the middle shifts
    // all those after it.
    kID,
    kDateTime,
    kOperType,
    kErrorCode,
    kExtendedErrorCode,
    kForceFlag,
    kStatus,
    kRequest,
    kResponse,
    kLockID,
    kRowID,
    kReverseDateTime,
    kReverseCause,
    kReverseErrorCode,
    kChequeID,
    kChequeIsOpen
};

SI<IOperLock> LockOf(IDbOperation* operation)
{
    // Asks the operation for its lock interface; one that does not offer it is refused with an
    // exception, so callers can use the result without a check.
    SI<IOperLock> lock(operation);
    if (lock.Get() == nullptr) ulmarsh::ThrowNullInterface();
    return lock;
}

IDbOperation* Required(IDbOperation* operation)
{
    if (operation == nullptr) ulmarsh::ThrowNullInterface();
    return operation;
}

bool IsReversal(OperationStatus status)
{
    // These are the statuses whose reversal data is kept. A cancelled operation stays among them
    // so that the time and result of its reversal survive; SaveReverseInfo deletes the data for
    // any other status.
    return status == OperationStatus::NeedReverse || status == OperationStatus::Cancelled;
}

// The operation name a version-1 request stands for; NULL keeps "Unknown".
const char* OperTypeOf(ulmarsh::Interface* request)
{
    SI<IQueryInfo> info(request);
    if (info.Get() == nullptr) return nullptr;
    switch (info->GetOperationType()) {
        case IQueryInfo::kAuthorisation:
            return "AuthPoints(Accounting)";
        case IQueryInfo::kRefund: {
            SI<IRefundRequest> refund(request);
            // A refund counts as one of points only when it offers IRefundRequest and its payment
            // holds points; a request that lacks the interface falls to the accounting name.
            const bool points = refund.Get() != nullptr && HasPointsPayment(refund->GetPayment());
            return points ? "Refund(Payment)" : "Refund(Accounting)";
        }
        default:
            return nullptr;
    }
}

}  // namespace

CDbClient::CDbClient(ulmarsh::ISysObject* node) : CObjectEx(node), CInterfaceImpl<IDBClient>(node) {}

int CDbClient::OnCreate()
{
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    QOR_TRACE(trace, "CDbClient::OnCreate");
    return 0;
}

void CDbClient::OnDestroy()
{
    {
        // The block ends the tracer before the base class is torn down, so its exit line is
        // written while the object is still whole.
        QOR_TRACE(trace, "CDbClient::OnDestroy");
    }
    CObjectEx::OnDestroy();
}

sqlite_objects::ISpecificDataProvider_V4* CDbClient::Provider()
{
    // Before Init, after UnInit or when Init could not create the provider, this throws instead of
    // returning NULL. Inside Guarded the caller then gets an error code.
    if (m_provider.Get() == nullptr) ulmarsh::ThrowNullInterface();
    return m_provider.Get();
}

template <class Body>
int CDbClient::Guarded(Body&& body)
{
    // The text goes through "%s" because it may itself contain percent signs, which must not be
    // read as a format. What SetError returns becomes the result of the guarded method.
    const auto failed = [this](int code, const char* text) {
        QOR_LOG_ERR("ошибка : %s", text);
        return SetError(code, "%s", text);
    };
    // Any other exception tells nothing the store's caller can use.
    const auto unknown = [this]() {
        QOR_LOG_ERR("неизвестная ошибка");
        return SetError(-1, "неизвестная ошибка");
    };
    const auto handlers = BoundaryHandlers{
        [&](const CDbException& e) { return failed(e.GetCode(), e.GetText()); },
        [&](const ulmarsh::CException& e) { return failed(e.GetCode(), e.GetText().c_str()); },
        [&](const std::exception&) { return unknown(); },
        unknown,
    };
    // The types named here go with the first two handlers in the same order, so a new exception
    // type needs its place in both lists.
    return AtExceptionBoundary<CDbException, ulmarsh::CException>(body, handlers);
}

// Initialisation

int CDbClient::Init()
{
    QOR_TRACE(trace, "Инициализация объекта CDbClient");
    CLogClient::Init(this);
    try {
        m_provider.Create("QorDb", Self());
    } catch (const ulmarsh::CException&) {
        // No factory: the provider stays missing.
    }
    // The outcome is judged by the pointer alone, so a creation that threw and one that returned
    // nothing end in the same error.
    if (m_provider.Get() == nullptr) {
        // The SQL module's reason (the file refused, its owner, mode and the
        // command that puts it right) as the factory kept it.
        const ulmarsh::SI<ulmarsh::IObject> factory(GetFactory());
        // The reason is optional: without a factory, or with an empty text, the general message
        // stands alone.
        const char* why = factory.Get() != nullptr ? factory->GetLastErrorText(ulmarsh::kErrObjectNotCreated) : nullptr;
        std::string text = "не удалось инициализировать объект доступа к базе данных QOR";
        if (why != nullptr && *why != '\0') text += std::string(": ") + why;
        QOR_LOG_ERR("%s", text.c_str());
        return SetError(-1, "%s", text.c_str());
    }
    const auto handlers = BoundaryHandlers{
        [this](const CDbException& e) {
            QOR_LOG_ERR("Ошибка: %d (%s)", e.GetCode(), e.GetText());
            return SetError(e.GetCode(), "%s", e.GetText());
        },
        [this](const auto&...) {
            QOR_LOG_ERR("Неизвестная ошибка");
            return SetError(-1, "Неизвестная ошибка");
        },
    };
    // The order matters: GetDbVersion judges an unmarked file by the tables it finds, so it has to
    // run before Convert creates new ones, and the two clean-up steps expect the converted tables.
    // Conversion and deletion have separate transactions, so a failed deletion does not undo a
    // finished conversion.
    const auto body = [&] {
        QOR_LOG_INF("Проверка структуры базы данных");
        const int version = GetDbVersion();
        QOR_LOG_INF("Версия базы %d", version);
        Convert(version);
        ResetLocks();
        DeleteOldRows();
        return 0;
    };
    return AtExceptionBoundary<CDbException>(body, handlers);
}

int CDbClient::UnInit()
{
    QOR_TRACE(trace, "Деинициализация объекта CDbClient");
    // Releasing the provider makes each later call that needs it fail until Init creates a new
    // one.
    m_provider.Release();
    MarkNotAttached();
    return 0;
}

bool CDbClient::TableExists(const char* table)
{
    bool exists = false;
    const int result = Provider()->TableExists(table, &exists);
    // A failed lookup throws, so that it cannot be taken for a missing table; GetDbVersion would
    // otherwise judge the file by a wrong answer.
    if (result != 0) CDbException::Throw(result, m_provider.Get());
    return exists;
}

int CDbClient::GetDbVersion()
{
    QOR_TRACE(trace, "Определение номера версии базы данных");
    // -1 stands for "nothing found" and is what a new, empty file ends with. A stored version
    // above 0 wins at once; a missing table, a missing row or a negative value leads to the guess
    // from the structure below.
    int version = -1;
    if (TableExists("DB_OPTIONS")) {
        QOR_LOG_INF("Таблица DB_OPTIONS найдена");
        CDbStatement statement(Provider(), SqlText(DbSql::GetVersion));
        if (statement.Step()) version = statement.GetInt(0);
        if (version > 0) {
            QOR_LOG_INF("Номер версии %d", version);
            return version;
        }
        // A stored 0 is returned without guessing, and Convert then runs only the creation script
        // for it.
        if (version == 0) {
            QOR_LOG_INF("Номер версии неизвестен");
            return 0;
        }
    } else {
        QOR_LOG_INF("Таблица DB_OPTIONS не найдена");
    }
    QOR_LOG_INF("Номер версии не указан явно - определяем номер версии по косвенным признакам");
    if (TableExists("ALL_OPERATIONS")) {
        QOR_LOG_INF("Таблица ALL_OPERATIONS найдена");
        bool hasCheque = false;
        const int result = Provider()->ColumnExists("ALL_OPERATIONS", "ChequeID", &hasCheque);
        if (result != 0) CDbException::Throw(result, m_provider.Get());
        QOR_LOG_INF(hasCheque ? "столбец ChequeID найден" : "столбец ChequeID не найден");
        // Without a stored version the layout decides: ALL_OPERATIONS with ChequeID means 3,
        // without it 2, and BATCH_OPERATIONS alone means 1. A file taken for 2 here gets the
        // missing column in Convert.
        version = hasCheque ? 3 : 2;
    } else {
        QOR_LOG_INF("Таблица ALL_OPERATIONS не найдена");
        if (TableExists("BATCH_OPERATIONS")) {
            QOR_LOG_INF("Таблица BATCH_OPERATIONS найдена");
            version = 1;
        }
    }
    QOR_LOG_INF("Номер версии %d", version);
    return version;
}

// One transaction, its version row included: a failure, or a crash, leaves
// the file as it was, and the next Init converts again.
void CDbClient::Convert(int version)
{
    // Traced only when an old file is converted: a tracer never entered
    // would still write its exit line, timed from the year 0.
    std::optional<ulmarsh::CFuncTrace> trace;
    if (version >= 1 && version <= 3) {
        trace.emplace(GetLogger(), __FILE__, __LINE__, true);
        trace->Enter("Конвертация версии %d", version);
    }
    CTransactionScope scope(Provider());
    // The steps do not chain: a file gets only the step of its own version.
    if (version == 2) Execute(DbSql::AddChequeColumn);
    if (version == 3) Execute(DbSql::DropReverseTrigger);
    // This script runs at every Init, for new and current files too, so it has to tolerate tables
    // that already exist.
    Execute(DbSql::CreateTables);
    QOR_KILL_POINT("store.convert.created");
    // Version 1 kept its rows in another table, so they can be copied only after the new tables
    // exist. The types are restored after the copy, still inside the transaction, so no other
    // connection sees rows half converted.
    if (version == 1) {
        Execute(DbSql::CopyVersion1Rows);
        QOR_KILL_POINT("store.convert.copied");
        RestoreOperationTypes();
    }
    QOR_KILL_POINT("store.convert.committing");
    scope.Commit();
    QOR_KILL_POINT("store.convert.committed");
}

// A row whose request does not restore keeps "Unknown" and its empty
// identifier: it is no failure of the conversion.
void CDbClient::RestoreOperationTypes()
{
    QOR_LOG_INF("Восстановление типа операции");
    DbOperationList operations;
    // The whole selection is read into the list first, so its statement is finished before the
    // updates change the very columns its condition tests.
    ReadByCondition("ID is NULL OR DateTime is NULL OR OperType='Unknown'", operations);
    for (const SI<IDbOperation>& operation : operations) {
        ITransaction* request = operation->GetRequest();
        if (request == nullptr) continue;
        if (const char* operType = OperTypeOf(request)) operation->SetOperType(operType);
        // Besides the type this writes the ID and time that the operation itself reports, which
        // fills the NULL columns of the row. Lock id 0 leaves the row free.
        UpdateRow(operation.Get(), 0);
    }
}

void CDbClient::Execute(DbSql script)
{
    const int result = Provider()->Execute(SqlText(script));
    if (result != 0) CDbException::Throw(result, m_provider.Get());
}

void CDbClient::ResetLocks()
{
    QOR_TRACE(trace, "Сброс блокировок");
    CDbStatement statement(Provider(), SqlText(DbSql::ResetLocks));
    statement.Step();
}

// Read once per process: both stores use the value the first one read.
int64_t CDbClient::TimeLimitSeconds()
{
    // The attribute is in days: the default 90 gives 7776000 seconds. The cast comes before the
    // multiplication because a 32-bit product would overflow from 24856 days on.
    static const int64_t seconds = static_cast<int64_t>(GetIntAttribute("TimeLimit", 90)) * 86400;
    return seconds;
}

void CDbClient::DeleteOldRows()
{
    QOR_TRACE(trace, "Удаление старых записей таблицы");
    const int rowLimit = GetIntAttribute("RowLimit", 10000);
    QOR_LOG_INF("Ограничение числа строк = %d", rowLimit);

    // The cut-off follows the wall clock, so a clock set forward makes more rows count as old at
    // the next Init.
    const std::string cutOff = LocalDateTime14(wall_clock::NowSeconds() - TimeLimitSeconds());
    QOR_LOG_INF("Время протухания = %s", cutOff.c_str());

    // One transaction: the counts logged are those around this deletion, and
    // a crash anywhere in it leaves every row.
    CTransactionScope scope(Provider());
    CDbStatement count(Provider(), SqlText(DbSql::CountRows));
    count.Step();
    const int before = count.GetInt(0);
    // The statement is used again after the deletion. Reset makes it start over and ends its read,
    // so it is not left open on the table while rows are deleted; the second Reset does the same
    // before the commit.
    count.Reset();
    QOR_LOG_INF("Число строк в таблице = %d", before);
    QOR_KILL_POINT("store.delete-old.counted");

    CDbStatement remove(Provider(), SqlText(DbSql::DeleteOld));
    // The deletion gets both limits at once, the number of rows as parameter 100 and the cut-off
    // as 2, the number InsertRow uses for the date-time.
    remove.BindInt(100, rowLimit);
    remove.BindText(2, cutOff.c_str());
    remove.Step();
    QOR_KILL_POINT("store.delete-old.deleted");

    count.Step();
    const int after = count.GetInt(0);
    count.Reset();
    scope.Commit();
    QOR_KILL_POINT("store.delete-old.committed");
    QOR_LOG_INF("Число строк в таблице = %d удалено %d", after, before - after);
}

// Writing

std::string CDbClient::SaveXml(ulmarsh::Interface* object, const char* element)
{
    // An object that cannot be written as XML throws rather than giving an empty text. The
    // caller's transaction is then never committed, so no row is stored without its content.
    SI<ulmarsh::ISerializible2Xml> serializable(object);
    if (serializable.Get() == nullptr) {
        QOR_LOG_ASSERT(false, "Запрос невозможно сохранить в XML представление ");
        throw CDbException(-1, kInternalError);
    }
    // Written into a plain form and printed from it: the bytes the factory's
    // document object would print, without building one per row.
    QOR_SCOPE_TRACE(trace, false);
    trace.Enter("Сохранение объекта %s в XML представление", element);
    CFormElement root;
    ulmarsh::CFormWriter form(root);
    if (!ulmarsh::SaveObjectForm(*this, &form, element, serializable.Get(), 0)) {
        QOR_LOG_ASSERT(false, "внутренняя ошибка - не удалось создать XML представление объекта");
        throw CDbException(-1, kInternalError);
    }
    return PrintDocument(root);
}

// The identifier and the time are read (and so made, when the request has
// none) before the request is saved, so the row and its request agree. A
// final row carries its results and response from the start.
void CDbClient::InsertRow(IDbOperation* operation, int lockId, bool final)
{
    const std::string id = operation->GetID();
    const std::string dateTime = operation->GetDateTime();
    const std::string request = SaveXml(operation->GetRequest(), "OperationRequest");

    // Both statements share one parameter numbering, which UpdateRow follows as well; 4, 5 and 9
    // are bound for a final row only. A final operation without a response leaves 9 unbound, which
    // SQLite treats as NULL.
    CDbStatement statement(Provider(), SqlText(final ? DbSql::InsertFinalOperation : DbSql::InsertOperation));
    statement.BindText(1, id.c_str());
    statement.BindText(2, dateTime.c_str());
    statement.BindText(3, operation->GetOperType());
    statement.BindInt(6, operation->GetForceFlag());
    statement.BindText(7, operation->GetStatus());
    statement.BindTextBlob(8, request.c_str());
    statement.BindInt(10, lockId);
    statement.BindText(11, operation->GetChequeID());
    if (final) {
        statement.BindInt(4, operation->GetErrorCode());
        statement.BindInt(5, operation->GetExtendedErrorCode());
        if (ulmarsh::Interface* response = operation->GetResponse())
            statement.BindTextBlob(9, SaveXml(response, "OperationResponse").c_str());
    }
    statement.Step();
    // The row number exists only after the insert has run. UpdateRow finds the row by it, so
    // without this line a later update of the same object would miss its row.
    operation->SetROWID(statement.GetLastInsertRowID());
    SaveReverseInfo(operation);
}

void CDbClient::UpdateRow(IDbOperation* operation, int lockId)
{
    CDbStatement statement(Provider(), SqlText(DbSql::UpdateOperation));
    // The row is found by its ROWID and not by its ID, so the ID can itself be rewritten, as
    // RestoreOperationTypes needs. The operation must therefore come from InsertRow or
    // ReadOperation, which set the ROWID.
    statement.BindInt64(101, operation->GetROWID());
    statement.BindText(1, operation->GetID());
    statement.BindText(2, operation->GetDateTime());
    statement.BindText(3, operation->GetOperType());
    statement.BindInt(4, operation->GetErrorCode());
    statement.BindInt(5, operation->GetExtendedErrorCode());
    statement.BindInt(6, operation->GetForceFlag());
    statement.BindText(7, operation->GetStatus());
    // A missing request or response leaves its parameter unbound, which SQLite treats as NULL.
    if (ITransaction* request = operation->GetRequest())
        statement.BindTextBlob(8, SaveXml(request, "OperationRequest").c_str());
    if (ulmarsh::Interface* response = operation->GetResponse())
        statement.BindTextBlob(9, SaveXml(response, "OperationResponse").c_str());
    // The lock id is rewritten at each update: 0 frees the row, and the operation's own id keeps
    // it held.
    statement.BindInt(10, lockId);
    statement.Step();
    SaveReverseInfo(operation);
}

void CDbClient::SaveReverseInfo(IDbOperation* operation)
{
    // Saving or deleting on every write keeps the reversal data in step with the status: an
    // operation that goes from "NeedReverse" to "Complete" loses its data in the same transaction.
    // The ID is the key here, unlike in UpdateRow.
    if (IsReversal(StatusOf(operation))) {
        CDbStatement statement(Provider(), SqlText(DbSql::SaveReverse));
        statement.BindText(1, operation->GetID());
        statement.BindText(3, operation->GetReverseCause());
        statement.BindText(2, operation->GetReverseDateTime());
        statement.BindInt(4, operation->GetReverseErrorCode());
        statement.Step();
    } else {
        CDbStatement statement(Provider(), SqlText(DbSql::DeleteReverse));
        statement.BindText(1, operation->GetID());
        statement.Step();
    }
}

// The operations get their lock only once their rows are committed.
int CDbClient::AddOperation(IDbOperation* operation, int bLock)
{
    QOR_TRACE(trace, "Регистрация новой операции");
    return Guarded([&] {
        // The lock interface is checked before anything is written, so an operation that cannot
        // take a lock never gets a row.
        SI<IOperLock> lock = LockOf(Required(operation));
        // Declared before the transaction, the holder is destroyed after it: on a failure the rows
        // are rolled back first.
        const CLockHolder holder(Provider(), bLock != 0);
        CTransactionScope scope(Provider());
        InsertRow(operation, holder.GetID());
        scope.Commit();
        lock->SetLockID(holder);
        return 0;
    });
}

int CDbClient::AddOperations(const DbOperationList& operations, int bLock)
{
    QOR_TRACE(trace, "Регистрация массива операций");
    return Guarded([&] {
        const CLockHolder holder(Provider(), bLock != 0);
        CTransactionScope scope(Provider());
        for (const SI<IDbOperation>& operation : operations) {
            // The result is dropped on purpose: the call only checks that each operation exists
            // and can take a lock, so that the loop after the commit does not fail halfway. One
            // bad operation undoes the whole array.
            LockOf(Required(operation.Get()));
            InsertRow(operation.Get(), holder.GetID());
        }
        scope.Commit();
        // All operations of the array share the one lock holder.
        for (const SI<IDbOperation>& operation : operations) LockOf(operation.Get())->SetLockID(holder);
        return 0;
    });
}

int CDbClient::UpdateOperation(IDbOperation* operation, int bKeepLock)
{
    QOR_TRACE(trace, "Обновление данных операции");
    return Guarded([&] {
        // The id comes from the operation's own lock and not from the row, so the lock interface
        // is needed only when the lock is kept. Without bKeepLock the row becomes free with the
        // commit.
        const int lockId = bKeepLock != 0 ? LockOf(Required(operation))->GetLockID().GetID() : 0;
        CTransactionScope scope(Provider());
        UpdateRow(Required(operation), lockId);
        scope.Commit();
        return 0;
    });
}

int CDbClient::UpdateOperations(const DbOperationList& operations, int bKeepLock)
{
    QOR_TRACE(trace, "Обновление массива операций");
    return Guarded([&] {
        // One transaction covers the array, so a failure at the third operation also takes back
        // the rows of the first two. The objects in memory keep the values they had.
        CTransactionScope scope(Provider());
        for (const SI<IDbOperation>& operation : operations) {
            IDbOperation* updated = Required(operation.Get());
            UpdateRow(updated, bKeepLock != 0 ? LockOf(updated)->GetLockID().GetID() : 0);
        }
        scope.Commit();
        return 0;
    });
}

int CDbClient::CommitOperations(const DbOperationList& added, const DbOperationList& rewritten)
{
    QOR_TRACE(trace, "Фиксация массива операций");
    return Guarded([&] {
        CTransactionScope scope(Provider());
        // A new row is written once, final: inserting it and rewriting it in
        // the same transaction would leave the same row, seen by nobody between.
        for (const SI<IDbOperation>& operation : added) InsertRow(Required(operation.Get()), 0, true);
        // Lock id 0 frees the rewritten rows in the same commit that makes the added ones visible,
        // so neither list can be seen stored without the other.
        for (const SI<IDbOperation>& operation : rewritten) UpdateRow(Required(operation.Get()), 0);
        scope.Commit();
        return 0;
    });
}

// Reading

int CDbClient::SelectByStatus(const char* status, DbOperationList& operations, int bLock, int limit, bool bWait)
{
    QOR_TRACE(trace, "Выбор операций по статусу");
    return Guarded([&] { return SelectLocked(kByStatus, status, operations, bLock, limit, bWait); });
}

int CDbClient::SelectByID(const char* id, SI<IDbOperation>& operation, int bLock, bool bWait)
{
    QOR_TRACE(trace, "Выбор операций по ID");
    return Guarded([&] {
        DbOperationList selected;
        const int count = SelectLocked(kByID, id, selected, bLock, 1, bWait);
        // When nothing was selected the caller's pointer stays as it was, so the returned count
        // has to be checked before it is used.
        if (count == 1) operation = selected.front();
        return count;
    });
}

int CDbClient::SelectForBatch(DbOperationList& operations, int bLock, int limit, bool bWait)
{
    QOR_TRACE(trace, "Выбор операций для выгрузки в батче");
    return Guarded([&] { return SelectLocked(kForBatch, nullptr, operations, bLock, limit, bWait); });
}

// Stamps the free rows with the selection's lock id, then reads back those
// that carry it; rows another holder has are waited for only with bWait.
int CDbClient::SelectLocked(const CSelection& kind, const char* value, DbOperationList& operations, int bLock,
                            int limit, bool bWait)
{
    if (kind.parameter != 0 && value == nullptr) ulmarsh::ThrowNullInterface();
    Selected selected;
    const CLockHolder holder(Provider(), bLock != 0);
    for (;;) {
        // Each pass asks only for what is still missing: with limit 10 and 7 operations already
        // taken, the next pass locks and reads up to 3.
        const int wanted = limit - static_cast<int>(selected.size());
        {
            QOR_SCOPE_TRACE(trace, true);
            if (kind.parameter != 0)
                trace.Enter("Блокировка операций где %s = %s limit = %d", kind.column, value, wanted);
            else
                trace.Enter("Блокировка операций для выгрузки в батче lockid = %d limit = %d ", holder.GetID(), wanted);
            // Stamping comes first and reading second, so the rows read with this id already
            // belong to the selection and another holder cannot take them in between.
            CDbStatement lock(Provider(), SqlText(kind.lock));
            if (kind.parameter != 0) lock.BindText(kind.parameter, value);
            lock.BindInt(10, holder.GetID());
            lock.BindInt(100, wanted);
            lock.Step();
        }
        bool complete;
        {
            QOR_TRACE(trace, "Чтение заблокированных операций");
            CDbStatement read(Provider(), SqlText(kind.read));
            if (kind.parameter != 0) read.BindText(kind.parameter, value);
            read.BindInt(100, wanted);
            complete = ReadRows(read, selected, holder.GetID(), wanted);
        }
        // Without bWait the caller gets what was free, perhaps fewer than limit. With it the loop
        // has no time limit: it ends when a pass meets no row of another holder or fills the
        // count. Both statements have ended with their blocks, so neither stays open during the
        // sleep, when the other holder may need to write.
        if (complete || !bWait) break;
        QOR_LOG_INF("часть операций оказалась блокирована - ждем и запрашиваем повторно");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const auto& entry : selected) {
        // The operations get the lock only after the last pass, all sharing one holder. They are
        // appended, so entries already in the caller's list stay and are not part of the returned
        // count.
        LockOf(entry.second.Get())->SetLockID(holder);
        operations.push_back(entry.second);
    }
    QOR_LOG_INF("Выбрано %d операций ", static_cast<int>(selected.size()));
    return static_cast<int>(selected.size());
}

// Whether the pass got every row it looked at: false when a row is held by
// another lock id. One operation per transaction identifier.
bool CDbClient::ReadRows(CDbStatement& statement, Selected& selected, int lockId, int limit)
{
    bool complete = true;
    int added = 0;
    while (statement.Step()) {
        const std::string id = statement.GetText(kID);
        // A repeated identifier is skipped without making the pass incomplete, whether it came
        // from an earlier pass or from a second row with the same ID.
        if (selected.count(id) != 0) {
            QOR_LOG_DBG("операция ID:%s уже была выбрана", id.c_str());
            continue;
        }
        const int rowLock = statement.GetInt(kLockID);
        // With lock id 5 and rows held by 5, 7 and 5, two operations are taken and the result is
        // false, which makes a waiting caller try again.
        if (rowLock != lockId) {
            QOR_LOG_INF("операция ID:%s недоступна текущий lockid: %d", id.c_str(), rowLock);
            complete = false;
            continue;
        }
        QOR_LOG_DBG("операция ID:%s заблокирована", id.c_str());
        selected.emplace(id, ReadOperation(statement));
        // A filled limit counts as complete even if a held row was passed over on the way, because
        // there is nothing left to wait for.
        if (++added >= limit) return true;
    }
    return complete;
}

// SQL NULL reads as "" and 0, so a row without reversal data keeps the
// default cause and one without a cheque row reads as closed.
SI<IDbOperation> CDbClient::ReadOperation(CDbStatement& statement)
{
    SI<IDbOperation> operation;
    if (!operation.Create("DbOperation", Self())) throw CDbException(-1, "Ошибка при создании объекта");
    operation->SetOperType(statement.GetText(kOperType).c_str());
    operation->SetErrorCode(statement.GetInt(kErrorCode));
    operation->SetExtendedErrorCode(statement.GetInt(kExtendedErrorCode));
    operation->SetForceFlag(statement.GetInt(kForceFlag));
    operation->SetStatus(statement.GetText(kStatus).c_str());
    const int64_t rowId = statement.GetInt64(kRowID);
    // A request that is NULL or unreadable leaves the operation without one instead of failing the
    // read, so users of a read operation have to expect a NULL request, as UpdateRow does.
    SI<ITransaction> request(RestoreObject(statement.GetBlobText(kRequest), rowId, "Request"));
    operation->SetRequest(request.Get());
    operation->SetResponse(RestoreObject(statement.GetBlobText(kResponse), rowId, "Response").Get());
    operation->SetROWID(rowId);
    operation->SetReverseDateTime(statement.GetText(kReverseDateTime).c_str());
    operation->SetReverseCause(statement.GetText(kReverseCause).c_str());
    operation->SetReverseErrorCode(statement.GetInt(kReverseErrorCode));
    operation->SetChequeID(statement.GetText(kChequeID).c_str());
    operation->SetChequeIsOpen(statement.GetInt(kChequeIsOpen));
    return operation;
}

SI<ulmarsh::Interface> CDbClient::RestoreObject(const char* xml, int64_t rowId, const char* column)
{
    // SQL NULL is a normal case, such as a response that has not come yet, so it gives an empty
    // pointer without a log entry.
    if (xml == nullptr) return SI<ulmarsh::Interface>();
    SI<ulmarsh::IXml> document;
    document.Attach(static_cast<ulmarsh::IXml*>(GetSysObject()->CreateObject("XmlView", ulmarsh::IXml::IID, Self())));
    if (document.Get() == nullptr) {
        QOR_LOG_ASSERT(false, "не удалось создать объект");
        return SI<ulmarsh::Interface>();
    }
    // Damaged XML is logged with its ROWID and column and gives an empty pointer, so one bad row
    // does not stop the reading of the others.
    if (document->LoadFromString(xml) != 0) {
        QOR_LOG_ERR("Операция ROWID=%lld: %s не читается как XML", static_cast<long long>(rowId), column);
        QOR_LOG_ASSERT(false, "неверный формат XML");
        return SI<ulmarsh::Interface>();
    }
    SI<ulmarsh::Interface> restored(GetFactory()->RestoreObjectFromXml(document.Get(), Self()), true);
    QOR_LOG_ASSERT(restored.Get() != nullptr, "не удалось восстановить объект из XML представления ");
    return restored;
}

// The condition is a host's free SQL; the module prepares exactly one
// statement, and only a read-only one is run.
void CDbClient::ReadByCondition(const char* condition, DbOperationList& operations)
{
    if (condition == nullptr) ulmarsh::ThrowNullInterface();
    // The condition is appended to a fixed beginning, so it has to be a bare expression like the
    // one in RestoreOperationTypes. Rows read this way are not locked.
    const std::string sql = std::string(SqlText(DbSql::ReadByCondition)) + condition;
    CDbStatement statement(Provider(), sql.c_str());
    // The check stands before the first Step because stepping is what runs the statement.
    statement.RequireSelect();
    while (statement.Step()) operations.push_back(ReadOperation(statement));
}

int CDbClient::SelectByCondition(const char* condition, ulmarsh::IObjectCollection* collection)
{
    QOR_TRACE(trace, "Выбор операции по внешнему условию [%s]", condition != nullptr ? condition : "");
    return Guarded([&] {
        if (collection == nullptr) ulmarsh::ThrowNullInterface();
        // The collection is emptied before the query and filled only after all rows were read, so
        // a bad condition or a failure halfway leaves it empty.
        collection->Clear();
        DbOperationList operations;
        ReadByCondition(condition, operations);
        for (const SI<IDbOperation>& operation : operations) collection->Add(operation.Get());
        return 0;
    });
}

// Cheques

int CDbClient::CloseCheque(const char* chequeId)
{
    QOR_TRACE(trace, "Закрытие чека ChequeID = %s", chequeId != nullptr ? chequeId : "");
    return Guarded([&] {
        CDbStatement statement(Provider(), SqlText(DbSql::CloseCheque));
        statement.BindText(11, chequeId);
        // No transaction scope is needed here, as SQLite runs a single statement as a transaction
        // of its own.
        statement.Step();
        return 0;
    });
}

int CDbClient::IsChequeClosed(const char* chequeId, bool& closed)
{
    QOR_TRACE(trace, "Проверка чека ChequeID = %s", chequeId != nullptr ? chequeId : "");
    return FindsClosedCheque(DbSql::IsChequeClosed, 11, chequeId, closed);
}

int CDbClient::IsOperationChequeClosed(const char* id, bool& closed)
{
    QOR_TRACE(trace, "Проверка чека transaction ID = %s", id != nullptr ? id : "");
    return FindsClosedCheque(DbSql::IsOperationChequeClosed, 1, id, closed);
}

int CDbClient::FindsClosedCheque(DbSql sql, int parameter, const char* value, bool& closed)
{
    return Guarded([&] {
        CDbStatement statement(Provider(), SqlText(sql));
        statement.BindText(parameter, value);
        // The existence of a row is the answer, so a lookup that finds nothing reads as open. When
        // the query fails, closed keeps the caller's value and only the result code tells.
        closed = statement.Step();
        QOR_LOG_INF("Чек %s", closed ? "закрыт" : "открыт");
        return 0;
    });
}

bool CDbClient::IsEmpty(DbSql sql)
{
    // A failed check counts as empty: nothing is read from a table that
    // cannot be read.
    const auto handlers = BoundaryHandlers{
        [this](const CDbException& e) {
            QOR_LOG_ERR("Ошибка: %d (%s)", e.GetCode(), e.GetText());
            return 1;
        },
        [this](const auto&...) {
            QOR_LOG_ERR("Неизвестная ошибка");
            return 1;
        },
    };
    const auto body = [&] {
        CDbStatement statement(Provider(), SqlText(sql));
        // One step is enough, since only the presence of a first row counts. The boundary passes
        // an int, hence 1 and 0 instead of a bool. Unlike Guarded, the handlers above only log and
        // leave the last error alone.
        const bool empty = !statement.Step();
        QOR_LOG_INF(empty ? "пустая" : "непустая");
        return empty ? 1 : 0;
    };
    return AtExceptionBoundary<CDbException>(body, handlers) != 0;
}

bool CDbClient::IsDelayedEmpty()
{
    QOR_TRACE(trace, "Таблица отложенных операций пустая ?");
    return IsEmpty(DbSql::FirstDelayed);
}

bool CDbClient::IsReverseEmpty()
{
    QOR_TRACE(trace, "Таблица отмен пустая ?");
    return IsEmpty(DbSql::FirstNeedReverse);
}

}  // namespace loyalty
