// The store's SQL statements, named; their texts are the rows of
// db_statements.def.
#pragma once

namespace loyalty {

enum class DbSql
{
#define DB_STATEMENT(name, text) name,
#include "db_statements.def"
#undef DB_STATEMENT
};

// The text of statement sql.
const char* SqlText(DbSql sql);

}  // namespace loyalty
