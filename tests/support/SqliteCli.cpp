/*
 * Reaches a database file in two ways: through a shell that runs the sqlite3 program, and through
 * a library connection of its own.
 */
#include "SqliteCli.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>

namespace test_support {

std::string Cli(const std::string& file, const std::string& command)
{
    // A shell parses this line: file must hold no single quote, and $, backquotes and double
    // quotes in command keep their shell meaning.
    const std::string line = "sqlite3 '" + file + "' \"" + command + "\" 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    if (pipe != nullptr) pclose(pipe);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void ForgeRows(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    sqlite3_busy_timeout(db, 5000);
    auto forged = [](sqlite3_context* context, int, sqlite3_value**) {
        sqlite3_result_text(context, "forged", -1, SQLITE_STATIC);
    };
    // The function belongs to this connection alone; a make_cert call with two arguments in sql
    // yields the text "forged".
    EXPECT_EQ(SQLITE_OK, sqlite3_create_function(db, "make_cert", 2, SQLITE_UTF8, nullptr, forged, nullptr, nullptr));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace test_support
