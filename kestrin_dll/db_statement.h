// CDbStatement: one prepared statement of the store, failures as exceptions.
#pragma once

#include <cstdint>
#include <string>

#include "data_provider_interface.h"
#include "smart_interface.h"
#include "statement_interface.h"

namespace loyalty {

// Every failing call throws db_helper_objects::CDbException with the SQL
// module's code and the statement's text for it. The statement is reset and
// its bindings cleared when the object goes.
class CDbStatement
{
public:
    // Prepares sql; (-1, "Заданное выражение не найдено") when the provider
    // gives no statement.
    CDbStatement(sqlite_objects::ISpecificDataProvider_V4* provider, const char* sql);
    ~CDbStatement();
    CDbStatement(const CDbStatement&) = delete;
    CDbStatement& operator=(const CDbStatement&) = delete;

    void BindInt(int parameter, int value);
    void BindInt64(int parameter, int64_t value);
    // A NULL text binds "".
    void BindText(int parameter, const char* text);
    // text with its terminating zero byte.
    void BindTextBlob(int parameter, const char* text);

    // True when a row is ready, false when done.
    bool Step();
    void Reset();

    // Columns of the current row; the statement must be a read-only query
    // (RequireSelect). SQL NULL reads as 0 or "".
    int GetInt(int column);
    int64_t GetInt64(int column);
    std::string GetText(int column);
    // The blob as text (up to its first zero byte), NULL for SQL NULL.
    const char* GetBlobText(int column);

    // (-1, "Интерфейс не поддерживается") unless the statement is a read-only
    // query: a host's condition must not write.
    void RequireSelect();
    // The row id the last Step inserted.
    int64_t GetLastInsertRowID();

private:
    void Check(int result);

    ulmarsh::SI<sqlite_objects::IStatement> m_statement;
    ulmarsh::SI<sqlite_objects::IStatementSelect> m_select;
};

}  // namespace loyalty
