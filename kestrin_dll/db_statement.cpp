/*
 * Runs one SQL statement from preparation to the reading of its columns, turning negative results
 * into CDbException. The constructor takes the statement from the provider, the Bind calls fill
 * its parameters, Step moves to a row and the Get calls read that row. Columns are read through a
 * second interface of the same statement, which RequireSelect obtains on first use.
 */
#include "db_statement.h"

#include <cstring>

#include "db_exception.h"

namespace loyalty {

using db_helper_objects::CDbException;

namespace {

const char* const kNoStatement = "Заданное выражение не найдено";
const char* const kNotSupported = "Интерфейс не поддерживается";

}  // namespace

CDbStatement::CDbStatement(sqlite_objects::ISpecificDataProvider_V4* provider, const char* sql)
{
    sqlite_objects::IStatement* statement = provider->GetStatement(sql);
    if (statement == nullptr) throw CDbException(-1, kNoStatement);
    m_statement = ulmarsh::SI<sqlite_objects::IStatement>(statement, true);
}

CDbStatement::~CDbStatement()
{
    // Neither result goes through Check, since an exception leaving a destructor would end the
    // program.
    m_statement->Reset();
    m_statement->ClearBindings();
}

void CDbStatement::Check(int result)
{
    if (result < 0) CDbException::Throw(result, m_statement.Get());
}

void CDbStatement::BindInt(int parameter, int value)
{
    Check(m_statement->BindInt(parameter, value));
}

void CDbStatement::BindInt64(int parameter, int64_t value)
{
    Check(m_statement->BindInt64(parameter, value));
}

void CDbStatement::BindText(int parameter, const char* text)
{
    Check(m_statement->BindText(parameter, text != nullptr ? text : ""));
}

void CDbStatement::BindTextBlob(int parameter, const char* text)
{
    // The length counts the terminating zero: "abc" is bound as 4 bytes. text must not be NULL,
    // because strlen reads it.
    Check(m_statement->BindBlob(parameter, text, static_cast<int>(std::strlen(text)) + 1));
}

bool CDbStatement::Step()
{
    const int result = m_statement->Step();
    Check(result);
    // Check has already thrown on negative results; of the rest only 100 means a row, so a loop on
    // Step ends at any other.
    return result == 100;
}

void CDbStatement::Reset()
{
    Check(m_statement->Reset());
}

void CDbStatement::RequireSelect()
{
    // The query interface is kept once found; while it is missing m_select stays NULL and each
    // call asks and throws again.
    if (m_select.Get() == nullptr) m_select = m_statement;
    if (m_select.Get() == nullptr) throw CDbException(-1, kNotSupported);
}

int CDbStatement::GetInt(int column)
{
    RequireSelect();
    return m_select->GetInt(column);
}

int64_t CDbStatement::GetInt64(int column)
{
    RequireSelect();
    return m_select->GetInt64(column);
}

std::string CDbStatement::GetText(int column)
{
    RequireSelect();
    const char* text = m_select->GetText(column);
    return text != nullptr ? text : "";
}

const char* CDbStatement::GetBlobText(int column)
{
    RequireSelect();
    // The module follows the bytes with a zero, so a blob stored without one
    // still ends.
    return static_cast<const char*>(m_select->GetBlob(column, nullptr));
}

int64_t CDbStatement::GetLastInsertRowID()
{
    ulmarsh::SI<sqlite_objects::IStatementInsert> insert(m_statement);
    if (insert.Get() == nullptr) throw CDbException(-1, kNotSupported);
    return insert->GetLastInsertRowID();
}

}  // namespace loyalty
