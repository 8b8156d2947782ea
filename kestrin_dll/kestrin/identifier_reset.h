// CIdentifierReset: the reset of a request's transaction identifier when a
// core call ends.
#pragma once

#include "smart_interface.h"
#include "transaction_interface.h"

namespace loyalty {

// Armed for one call; when it ends, normally or by a failure, the request
// (when it answers ITransactionID) forgets its identifier and date-time, so
// that its next use is a new transaction.
class CIdentifierReset
{
public:
    explicit CIdentifierReset(ulmarsh::Interface* request) : m_request(request) {}
    CIdentifierReset(CIdentifierReset&&) = default;
    CIdentifierReset(const CIdentifierReset&) = delete;
    CIdentifierReset& operator=(const CIdentifierReset&) = delete;
    ~CIdentifierReset()
    {
        if (m_request.Get() != nullptr) m_request->ResetTransactionID();
    }

private:
    ulmarsh::SI<ITransactionID> m_request;
};

}  // namespace loyalty
