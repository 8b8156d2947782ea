/*
 * Forwards an operation's identifier and time to its request, holding no copy that could disagree
 * with it; a request must therefore be set before these four accessors are called.
 */
#include "db_operation.h"

namespace loyalty {

CDbOperation::CDbOperation(ulmarsh::ISysObject* node)
    : CObject(node),
      CInterfaceImpl<IDbOperation_V2>(node),
      CInterfaceImpl<IDbOperation_V1>(node),
      CInterfaceImpl<IDbOperation>(node),
      CInterfaceImpl<IOperLock>(node),
      CPythonObjectImpl<IDbOperation>(node, "loyalty::IDbOperation *")
{
}

// Through the request, which makes an identifier or a time when it has none.
const char* CDbOperation::GetID()
{
    return m_Request->GetID();
}
void CDbOperation::SetID(const char* id)
{
    m_Request->SetID(id);
}
const char* CDbOperation::GetDateTime()
{
    return m_Request->GetDateTime();
}
void CDbOperation::SetDateTime(const char* dateTime)
{
    m_Request->SetDateTime(dateTime);
}

void CDbOperation::SetReverseCause(const char* cause)
{
    // The null test comes first because *cause may not be read through null; "A" stays "A".
    m_ReverseCause.Set(cause != nullptr && *cause != '\0' ? cause : kDefaultReverseCause);
}

}  // namespace loyalty
