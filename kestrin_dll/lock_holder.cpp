#include "lock_holder.h"

#include "db_exception.h"

namespace loyalty {

CLockHolder::CLockHolder(sqlite_objects::ISpecificDataProvider_V4* provider, bool lock) : m_provider(provider), m_id(0)
{
    if (!lock) return;
    const int id = m_provider->CreateLock();
    // Stamping rows with 0 would leave them free for every other holder.
    if (id <= 0) db_helper_objects::CDbException::Throw(id < 0 ? id : -1, m_provider.Get());
    m_id = id;
}

CLockHolder::CLockHolder(const CLockHolder& other) : m_provider(other.m_provider), m_id(other.m_id)
{
    if (m_id != 0) m_provider->AddRefLock(m_id);
}

CLockHolder& CLockHolder::operator=(const CLockHolder& other)
{
    if (this == &other) return *this;
    // The new reference first: other may be the last holder of the same id.
    if (other.m_id != 0) other.m_provider->AddRefLock(other.m_id);
    Drop();
    m_provider = other.m_provider;
    m_id = other.m_id;
    return *this;
}

CLockHolder::~CLockHolder()
{
    Drop();
}

void CLockHolder::Drop()
{
    if (m_id != 0 && m_provider.Get() != nullptr) m_provider->ReleaseLock(m_id);
    m_id = 0;
}

}  // namespace loyalty
