/*
 * Maps a DbSql value to its SQL text; enum and array expand the same rows, so the value is the
 * index.
 */
#include "db_statements.h"

namespace loyalty {

namespace {

const char* const kTexts[] = {
#define DB_STATEMENT(name, text) text,
#include "db_statements.def"
#undef DB_STATEMENT
};

}  // namespace

const char* SqlText(DbSql sql)
{
    return kTexts[static_cast<int>(sql)];
}

}  // namespace loyalty
