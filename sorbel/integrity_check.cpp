#include "integrity_check.h"

#include <algorithm>

#include "common/printable_name.h"

namespace sorbel {

std::vector<std::string> IntegrityFindings(sqlite3* db, int maxErrors, size_t kept, int* code)
{
    const std::string pragma = "PRAGMA integrity_check(" + std::to_string(maxErrors) + ")";
    sqlite3_stmt* check = nullptr;
    std::vector<std::string> found;
    bool answered = false;
    int rc = sqlite3_prepare_v2(db, pragma.c_str(), -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        // Every row is read: a check cut short by an error says only the error.
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const unsigned char* row = sqlite3_column_text(check, 0);
            if (row == nullptr) break;
            answered = true;
            if (found.size() < kept) found.emplace_back(reinterpret_cast<const char*>(row));
        }
    }
    *code = SQLITE_OK;
    if (rc != SQLITE_DONE || !answered) {
        found.assign(1, sqlite3_errmsg(db));
        // A check that said nothing said no more than that.
        *code = sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
    }
    sqlite3_finalize(check);
    return found;
}

int CheckWhole(sqlite3* db, const std::string& path, std::string* error)
{
    int code = SQLITE_OK;
    std::string said = IntegrityFindings(db, 1, 1, &code).front();
    if (said == "ok") return SQLITE_OK;
    // SQLite's report runs over lines ("*** in database main ***\nOn tree
    // page 4 …"): it is printed as one.
    std::replace(said.begin(), said.end(), '\n', ' ');
    *error = "копия " + PrintableName(path) + " не прошла проверку целостности: " + PrintableName(said);
    return SQLITE_CORRUPT;
}

}  // namespace sorbel
