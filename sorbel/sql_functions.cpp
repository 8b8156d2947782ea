#include "sql_functions.h"

#include <climits>
#include <string>

#include "lock_registry.h"
#include "row_cert.h"

namespace sorbel {

namespace {

// Reads the row the two arguments (table, row id) name; NULL when it failed
// and the error is set on the context.
bool ReadRow(sqlite3_context* context, sqlite3_value** args, CRowCert* cert)
{
    std::string error;
    const char* table = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    auto* cache = static_cast<CStatementCache*>(sqlite3_user_data(context));
    if (cert->Read(sqlite3_context_db_handle(context), *cache, table, sqlite3_value_int64(args[1]), &error))
        return true;
    sqlite3_result_error(context, error.c_str(), -1);
    return false;
}

void MakeCert(sqlite3_context* context, int, sqlite3_value** args)
{
    CRowCert cert;
    if (!ReadRow(context, args, &cert)) return;
    if (!cert.RowFound()) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_text(context, cert.Expected().c_str(), -1, SQLITE_TRANSIENT);
}

void CheckCert(sqlite3_context* context, int, sqlite3_value** args)
{
    CRowCert cert;
    if (ReadRow(context, args, &cert)) sqlite3_result_int(context, cert.Matches() ? 1 : 0);
}

// Rows converted from old databases hold NULL; ids are ints, so anything
// outside them was never handed out.
void IsLocked(sqlite3_context* context, int, sqlite3_value** args)
{
    const sqlite3_int64 id = sqlite3_value_int64(args[0]);
    const bool locked = sqlite3_value_type(args[0]) != SQLITE_NULL && id > 0 && id <= INT_MAX &&
                        CLockRegistry::Instance().IsLocked(static_cast<int>(id));
    sqlite3_result_int(context, locked ? 1 : 0);
}

struct SqlFunction
{
    const char* name;
    int arguments;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
};

// None is deterministic: each reads the database or the lock registry.
const SqlFunction kFunctions[] = {
    {"make_cert", 2, MakeCert},
    {"check_cert", 2, CheckCert},
    {"islocked", 1, IsLocked},
};

}  // namespace

int RegisterSqlFunctions(sqlite3* db, CStatementCache* cache)
{
    for (const SqlFunction& f : kFunctions) {
        const int rc = sqlite3_create_function_v2(db, f.name, f.arguments, SQLITE_UTF8, cache, f.function, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace sorbel
