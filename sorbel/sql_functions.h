// The SQL functions the operation database relies on: make_cert, check_cert
// and islocked (their contract: include/data_provider_interface.h).
#pragma once

#include <sqlite3.h>

#include "statement_cache.h"

namespace sorbel {

// Adds the functions to one connection, whose idle statements the row
// certificates use: SQLITE_OK or SQLite's error.
int RegisterSqlFunctions(sqlite3* db, CStatementCache* cache);

}  // namespace sorbel
