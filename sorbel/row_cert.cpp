/*
 * Builds the byte string a row's certificate is taken over and compares its digest with the value
 * stored in the row. Read must come first: it resolves the table name against the schema, fetches
 * the row and leaves the encoding and any stored rowcert in the object, from which Expected and
 * Matches work without touching the database. Both queries borrow their statements from the given
 * cache. Changing the byte layout would make certificates already stored stop matching.
 */
#include "row_cert.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "common/sha1.h"
#include "common/type_conv.h"

namespace sorbel {

namespace {

const char* const kCertColumn = "rowcert";

// Most significant byte first, whatever the machine's byte order: 258 in 4 bytes gives 00 00 01
// 02.
void AppendUint(std::string* out, uint64_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out->push_back(static_cast<char>((value >> shift) & 0xff));
}

// The length keeps neighbouring fields apart: "ab","c" and "a","bc" encode differently.
void AppendField(std::string* out, char type, const void* data, int length)
{
    out->push_back(type);
    AppendUint(out, static_cast<uint32_t>(length), 4);
    if (length > 0) out->append(static_cast<const char*>(data), static_cast<size_t>(length));
}

std::string QuoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
        // early.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The table's name as the schema spells it, or "" when there is no such table.
std::string SchemaTableName(sqlite3* db, CStatementCache& cache, const char* table, std::string* error)
{
    CCachedStatement statement(db, cache,
                               "SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    sqlite3_stmt* raw = statement.Statement();
    int rc = statement.Rc();
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(raw, 1, table, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    // Copied into the result before the statement goes back to the cache, whose reset would
    // invalidate the text.
    if (rc == SQLITE_ROW) return reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    *error = rc == SQLITE_DONE ? std::string("таблица не найдена: ") + table : sqlite3_errmsg(db);
    return "";
}

}  // namespace

bool CRowCert::Read(sqlite3* db, CStatementCache& cache, const char* table, sqlite3_int64 rowid, std::string* error)
{
    m_found = m_hasStored = false;
    m_encoding.clear();
    m_stored.clear();
    if (table == nullptr) {
        *error = "не задано имя таблицы";
        return false;
    }
    const std::string name = SchemaTableName(db, cache, table, error);
    if (name.empty()) return false;

    const std::string sql = "SELECT * FROM " + QuoteIdentifier(name) + " WHERE ROWID=?1";
    CCachedStatement statement(db, cache, sql.c_str());
    sqlite3_stmt* raw = statement.Statement();
    int rc = statement.Rc();
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(raw, 1, rowid);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    // No such row: success, with m_found still false.
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    m_found = true;

    AppendField(&m_encoding, 'T', name.data(), static_cast<int>(name.size()));
    AppendUint(&m_encoding, static_cast<uint64_t>(rowid), 8);
    // Starts after the name and row id, so a row of nothing but NULLs encodes as just these.
    size_t lastValueEnd = m_encoding.size();
    const int columns = sqlite3_column_count(raw);
    for (int i = 0; i < columns; ++i) {
        const int type = sqlite3_column_type(raw, i);
        if (strcasecmp(sqlite3_column_name(raw, i), kCertColumn) == 0) {
            m_hasStored = type != SQLITE_NULL;
            if (m_hasStored)
                m_stored.assign(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                static_cast<size_t>(sqlite3_column_bytes(raw, i)));
            // Leaves lastValueEnd alone: NULLs on either side of rowcert can still be trailing
            // ones.
            continue;
        }
        switch (type) {
            case SQLITE_INTEGER: {
                std::string bytes;
                AppendUint(&bytes, static_cast<uint64_t>(sqlite3_column_int64(raw, i)), 8);
                AppendField(&m_encoding, 'i', bytes.data(), 8);
                break;
            }
            case SQLITE_FLOAT: {
                const double value = sqlite3_column_double(raw, i);
                uint64_t bits = 0;
                static_assert(sizeof bits == sizeof value, "IEEE double");
                std::memcpy(&bits, &value, sizeof bits);
                std::string bytes;
                AppendUint(&bytes, bits, 8);
                AppendField(&m_encoding, 'f', bytes.data(), 8);
                break;
            }
            case SQLITE_TEXT:
                AppendField(&m_encoding, 't', sqlite3_column_text(raw, i), sqlite3_column_bytes(raw, i));
                break;
            case SQLITE_BLOB:
                AppendField(&m_encoding, 'b', sqlite3_column_blob(raw, i), sqlite3_column_bytes(raw, i));
                break;
            default:
                // Written provisionally, as the continue skips the update of lastValueEnd. For 5,
                // NULL, 7, NULL the first NULL stays because 7 follows it; the second is cut off
                // by the resize below.
                AppendField(&m_encoding, 'n', nullptr, 0);
                continue;
        }
        lastValueEnd = m_encoding.size();
    }
    m_encoding.resize(lastValueEnd);
    return true;
}

std::string CRowCert::Expected() const
{
    unsigned char digest[20];
    Sha1(digest, m_encoding.data(), static_cast<int>(m_encoding.size()));
    return BytesToHex(digest, sizeof digest);
}

bool CRowCert::Matches() const
{
    // Exact comparison: a stored certificate in lower-case digits does not match.
    return m_found && m_hasStored && m_stored == Expected();
}

}  // namespace sorbel
