/*
 * Builds a transaction that also carries a deal, and checks both. The nested deal is created and
 * released ahead of the transaction part, and validation takes it first too; a null result means
 * the request passed.
 */
#include "issue_deal_request.h"

#include "_log_client.h"

namespace loyalty {

CIssueDealRequest::CIssueDealRequest(ulmarsh::ISysObject* node)
    : CTransactionData(node),
      ulmarsh::CInterfaceImpl<IIssueDealRequest>(node),
      ulmarsh::CSerializible2XmlImpl<CIssueDealRequest>(node, &m_propertySet),
      CPythonObjectImpl<IIssueDealRequest>(node, "loyalty::IIssueDealRequest *")
{
}

int CIssueDealRequest::OnCreate()
{
    m_Deal.Create("IssuedDeal", this);
    return CTransactionData::OnCreate();
}

void CIssueDealRequest::OnDestroy()
{
    m_Deal.Release();
    CTransactionData::OnDestroy();
}

const char* CIssueDealRequest::Validate(IValidator* validator)
{
    ulmarsh::SI<IValidator> check(validator);
    ulmarsh::SI<IIssuedDeal> deal(GetDeal());
    if (*deal->GetTypeId() == '\0') {
        QOR_LOG_ERR("Неверное значение Deal.TypeId");
        return "Неверное значение [Deal.TypeId]";
    }
    if (*deal->GetStartDate() != '\0' && !check->ValidateDateTime("dateTime", deal->GetStartDate()))
        return "Неверное значение [Deal.StartTime]";
    if (*deal->GetEndDate() != '\0' && !check->ValidateDateTime("dateTime", deal->GetEndDate()))
        return "Неверное значение [Deal.EndTime]";
    // Reached only when the deal passed, so a request with faults in both parts is reported with
    // the deal's text.
    return CTransactionData::Validate(validator);
}

}  // namespace loyalty
