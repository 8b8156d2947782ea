// CLockHolder: one reference to a row lock id of the SQL module.
#pragma once

#include "data_provider_interface.h"
#include "smart_interface.h"

namespace loyalty {

// The store stamps a row's LockID with the id of a holder; the row stays
// taken while any holder of that id lives (the provider's islocked()). Each
// holder with a non-zero id owns one reference at the provider: copying adds
// one, destroying or overwriting drops it. A holder with id 0 holds no lock
// and makes no provider calls.
class CLockHolder
{
public:
    // No provider, id 0.
    CLockHolder() : m_id(0) {}
    // With lock, a fresh id of provider (one reference); without, id 0.
    // Throws db_helper_objects::CDbException when the provider gives no id.
    CLockHolder(sqlite_objects::ISpecificDataProvider_V4* provider, bool lock);
    CLockHolder(const CLockHolder& other);
    CLockHolder& operator=(const CLockHolder& other);
    ~CLockHolder();

    int GetID() const { return m_id; }

private:
    void Drop();

    ulmarsh::SI<sqlite_objects::ISpecificDataProvider_V4> m_provider;
    int m_id;
};

}  // namespace loyalty
