/*
 * Builds the deals answer around an authorisation response and two collections, which live from
 * OnCreate to OnDestroy; interface queries that reach QueryAggregated are passed on to whichever
 * authorisation response is held at that moment.
 */
#include "info_deals_response.h"

#include "auth_resp_aggregate.h"

namespace loyalty {

CInfoDealsResponse::CInfoDealsResponse(ulmarsh::ISysObject* node)
    : CObjectEx(node),
      ulmarsh::CInterfaceImpl<IInfoDealsResponse>(node),
      ulmarsh::CInterfaceImpl<ITransactionLinker>(node),
      ulmarsh::CSerializible2XmlImpl<CInfoDealsResponse>(node, &m_propertySet),
      CPythonObjectImpl<IInfoDealsResponse>(node, "loyalty::IInfoDealsResponse *")
{
}

int CInfoDealsResponse::OnCreate()
{
    m_AuthResp.Create("AuthResponse", this);
    m_Deals.Create("Collection", this);
    m_DealTypes.Create("Collection", this);
    return CObjectEx::OnCreate();
}

void CInfoDealsResponse::OnDestroy()
{
    m_AuthResp.Release();
    m_Deals.Release();
    m_DealTypes.Release();
    CObjectEx::OnDestroy();
}

ulmarsh::Interface* CInfoDealsResponse::QueryAggregated(const char* id)
{
    return QueryAuthResp(GetAuthResp(), id);
}

// Only the two lists are emptied; the authorisation response and the linked transaction stay as
// they are.
void CInfoDealsResponse::Clear()
{
    m_Deals->Clear();
    m_DealTypes->Clear();
}

}  // namespace loyalty
