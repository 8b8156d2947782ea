// CRowCert: the certificate of one table row, for make_cert and check_cert.
#pragma once

#include <sqlite3.h>

#include <string>

#include "statement_cache.h"

namespace sorbel {

// The certificate is a SHA-1 digest over a canonical encoding of the row: the
// table's name as the schema spells it, the row id, then every column but
// rowcert in table order, each as a type byte, a length and the bytes.
// Trailing NULL columns are left out, so a column added later with ALTER
// TABLE ... ADD COLUMN does not change the certificates of older rows.
class CRowCert
{
public:
    // Reads row rowid of table through db, with statements from cache. The table name is looked up in the
    // schema (letter case aside) and quoted, so it can name nothing but a
    // table. False, with the reason in *error, when there is no such table or
    // the row cannot be read; a missing row is no error (RowFound is false).
    bool Read(sqlite3* db, CStatementCache& cache, const char* table, sqlite3_int64 rowid, std::string* error);

    bool RowFound() const { return m_found; }
    // The certificate the row's content calls for: 40 upper-case hex digits.
    std::string Expected() const;
    // Whether the row's rowcert holds exactly Expected() (false for a table
    // without rowcert).
    bool Matches() const;

private:
    bool m_found = false;
    bool m_hasStored = false;
    std::string m_encoding;
    std::string m_stored;
};

}  // namespace sorbel
