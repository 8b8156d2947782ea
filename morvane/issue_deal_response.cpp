/*
 * Gives the answer object its nested "AuthResponse" at creation, drops it before the base object's
 * own teardown, and passes aggregated interface queries on to the one held at that moment.
 */
#include "issue_deal_response.h"

#include "auth_resp_aggregate.h"

namespace loyalty {

CIssueDealResponse::CIssueDealResponse(ulmarsh::ISysObject* node)
    : CObjectEx(node),
      ulmarsh::CInterfaceImpl<IIssueDealResponse>(node),
      ulmarsh::CSerializible2XmlImpl<CIssueDealResponse>(node, &m_propertySet),
      CPythonObjectImpl<IIssueDealResponse>(node, "loyalty::IIssueDealResponse *")
{
}

int CIssueDealResponse::OnCreate()
{
    m_AuthResp.Create("AuthResponse", this);
    return CObjectEx::OnCreate();
}

void CIssueDealResponse::OnDestroy()
{
    m_AuthResp.Release();
    CObjectEx::OnDestroy();
}

ulmarsh::Interface* CIssueDealResponse::QueryAggregated(const char* id)
{
    return QueryAuthResp(GetAuthResp(), id);
}

}  // namespace loyalty
