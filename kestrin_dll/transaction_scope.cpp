/*
 * Wraps one store transaction in an object's lifetime, from the constructor's begin to Commit or
 * the destructor's rollback.
 */
#include "transaction_scope.h"

#include "db_exception.h"

namespace loyalty {

CTransactionScope::CTransactionScope(sqlite_objects::ISpecificDataProvider_V4* provider)
    : m_provider(provider), m_committed(false)
{
    const int result = m_provider->BeginTransaction();
    // Throwing here means the destructor never runs, so a failed begin causes no rollback.
    if (result < 0) db_helper_objects::CDbException::Throw(result, m_provider);
}

CTransactionScope::~CTransactionScope()
{
    if (!m_committed) m_provider->Rollback();
}

void CTransactionScope::Commit()
{
    const int result = m_provider->Commit();
    if (result < 0) db_helper_objects::CDbException::Throw(result, m_provider);
    m_committed = true;
}

}  // namespace loyalty
