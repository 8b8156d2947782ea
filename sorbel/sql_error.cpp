/*
 * Turns SQLite results into the negative codes callers see and keeps one recorded message per
 * object, which the next Set overwrites.
 */
#include "sql_error.h"

#include <sqlite3.h>

namespace sorbel {

int SqlErrorCode(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return 0;
    // Extended codes lose their upper bits: SQLITE_BUSY_SNAPSHOT (517) becomes -5, as SQLITE_BUSY
    // does.
    return -(rc & 0xff);
}

int CSqlError::Set(int code, const std::string& text)
{
    m_code = code;
    m_text = text;
    return code;
}

int CSqlError::SetFromDb(int rc, sqlite3* db)
{
    return Set(SqlErrorCode(rc), sqlite3_errmsg(db));
}

const char* CSqlError::LastText(int code) const
{
    return code == m_code && code != 0 ? m_text.c_str() : nullptr;
}

const char* CSqlError::Text(int code) const
{
    if (const char* text = LastText(code)) return text;
    // Primary codes run from 1 (SQLITE_ERROR) to 28 (SQLITE_WARNING).
    if (code < 0 && code >= -SQLITE_WARNING) return sqlite3_errstr(-code);
    return nullptr;
}

}  // namespace sorbel
