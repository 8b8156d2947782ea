// The operation store's files of versions 1, 2 and 3, as scripts that make
// their tables and triggers without rows, for the tests that convert them.
// Run them through the SQL module: the triggers call its make_cert.
#pragma once

namespace test_support {

#define QOR_OLD_CERT_TRIGGER(name, event, table)                                            \
    "CREATE TRIGGER " name " AFTER " event " ON " table " FOR EACH ROW BEGIN UPDATE " table \
    " SET rowcert=make_cert('" table "',ROWID) WHERE ROWID=NEW.ROWID; END;"

// Version 1: delayed requests and requests waiting for reversal, nothing
// else.
constexpr char kStoreVersion1[] =
    "CREATE TABLE BATCH_OPERATIONS (operation_request);"
    "CREATE TABLE REVERS_OPERATIONS (operation_revers);";

// Version 2: no DB_OPTIONS (the version is read from the tables), operations
// without cheques.
constexpr char kStoreVersion2[] =
    "CREATE TABLE ALL_OPERATIONS (ID, DateTime, OperType, ErrorCode, ExtendedErrorCode, ForceFlag, Status, "
    "Request, Response, LockID, rowcert);"
    "CREATE TABLE REVERSES_INFO (ReverseID, ReverseDateTime, ReverseCause, ReverseErrorCode, "
    "PRIMARY KEY (ReverseID) ON CONFLICT REPLACE);" QOR_OLD_CERT_TRIGGER("INSERT_ON_ALL_OPERATIONS", "INSERT",
                                                                         "ALL_OPERATIONS")
        QOR_OLD_CERT_TRIGGER("UPDATE_ON_ALL_OPERATIONS", "UPDATE", "ALL_OPERATIONS");

// Version 3: the version row, cheques, and an older form of the reversal
// trigger.
constexpr char kStoreVersion3[] =
    "CREATE TABLE DB_OPTIONS (Name, Value, rowcert, PRIMARY KEY(Name) ON CONFLICT REPLACE);"
    QOR_OLD_CERT_TRIGGER("INSERT_ON_DB_OPTIONS", "INSERT", "DB_OPTIONS")
    "INSERT INTO DB_OPTIONS (Name, Value) VALUES ('Version', 3);"
    "CREATE TABLE ALL_OPERATIONS (ID, DateTime, OperType, ErrorCode, ExtendedErrorCode, ForceFlag, Status, "
    "Request, Response, LockID, rowcert, ChequeID);"
    "CREATE TABLE REVERSES_INFO (ReverseID, ReverseDateTime, ReverseCause, ReverseErrorCode, "
    "PRIMARY KEY (ReverseID) ON CONFLICT REPLACE);"
    "CREATE TABLE CHEQUES (ChequesChequeID, ChequeIsOpen, PRIMARY KEY(ChequesChequeID));"
    QOR_OLD_CERT_TRIGGER("INSERT_ON_ALL_OPERATIONS", "INSERT", "ALL_OPERATIONS")
    QOR_OLD_CERT_TRIGGER("UPDATE_ON_ALL_OPERATIONS", "UPDATE", "ALL_OPERATIONS")
    "CREATE TRIGGER REVERSE_IN_CLOSED_CHEQUE BEFORE UPDATE ON ALL_OPERATIONS FOR EACH ROW WHEN "
    "NEW.Status=='NeedReverse' BEGIN SELECT RAISE(ABORT, 'old form'); END;";

#undef QOR_OLD_CERT_TRIGGER

}  // namespace test_support
