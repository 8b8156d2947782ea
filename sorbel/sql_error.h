// CSqlError: the last error of a connection, provider or statement.
#pragma once

#include <sqlite3.h>

#include <string>

namespace sorbel {

// The code of an SQLite result: 0 for SQLITE_OK, ROW and DONE, else
// -(primary code).
int SqlErrorCode(int rc);

class CSqlError
{
public:
    // Records code and text; returns code, so a failing call can end with
    // "return error.Set(...)".
    int Set(int code, const std::string& text);
    // Records the connection's current message under the code of rc.
    int SetFromDb(int rc, sqlite3* db);
    // The recorded text when code is the recorded code, else SQLite's generic
    // text of code, NULL for a code that is no SQLite code.
    const char* Text(int code) const;
    // The recorded text when code is the recorded code, else NULL.
    const char* LastText(int code) const;

private:
    int m_code = 0;
    std::string m_text;
};

}  // namespace sorbel
