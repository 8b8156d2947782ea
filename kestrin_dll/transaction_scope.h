// CTransactionScope: one transaction of the store, rolled back unless
// committed.
#pragma once

#include "data_provider_interface.h"

namespace loyalty {

class CTransactionScope
{
public:
    // Begins the transaction; throws db_helper_objects::CDbException when it
    // cannot.
    explicit CTransactionScope(sqlite_objects::ISpecificDataProvider_V4* provider);
    // Rolls back, ignoring failures, unless Commit succeeded.
    ~CTransactionScope();
    CTransactionScope(const CTransactionScope&) = delete;
    CTransactionScope& operator=(const CTransactionScope&) = delete;

    // Throws db_helper_objects::CDbException when the commit fails (the
    // destructor then rolls back).
    void Commit();

private:
    sqlite_objects::ISpecificDataProvider_V4* m_provider;
    bool m_committed;
};

}  // namespace loyalty
