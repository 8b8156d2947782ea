/*
 * Builds and checks a coupon redemption request on top of the transaction data. The deals
 * collection is created before the transaction part and released before it. Validation covers the
 * deals first and the transaction last, and stops at the first failure.
 */
#include "auth_deals_request.h"

#include "_log_client.h"
#include "deal_interface.h"

namespace loyalty {

namespace {

const char* const kNotADeal = "Неверный тип элемента списка купонов [Deals]";

}  // namespace

CAuthDealsRequest::CAuthDealsRequest(ulmarsh::ISysObject* node)
    : CTransactionData(node),
      ulmarsh::CInterfaceImpl<IAuthDealsRequest_1_10>(node),
      ulmarsh::CInterfaceImpl<IAuthDealsRequest_1_8>(node),
      ulmarsh::CInterfaceImpl<IAuthDealsRequest>(node),
      ulmarsh::CSerializible2XmlImpl<CAuthDealsRequest>(node, &m_propertySet),
      CPythonObjectImpl<IAuthDealsRequest>(node, "loyalty::IAuthDealsRequest *")
{
}

int CAuthDealsRequest::OnCreate()
{
    m_Deals.Create("Collection", this);
    return CTransactionData::OnCreate();
}

void CAuthDealsRequest::OnDestroy()
{
    m_Deals.Release();
    CTransactionData::OnDestroy();
}

const char* CAuthDealsRequest::Validate(IValidator* validator)
{
    QOR_TRACE(trace, "Проверка данных запроса гашения купонов");
    ulmarsh::SI<IValidator> check(validator);
    ulmarsh::SI<ulmarsh::IObjectCollection> deals(GetDeals());
    // An empty list ends here, so the transaction's own checks run only once at least one deal has
    // passed.
    if (deals->GetCount() == 0) {
        QOR_LOG_ERR("Пустой список купонов - необходимо передать по крайней мере один купон для гашения");
        return "список купонов пуст [Deals]";
    }
    for (int i = 0; i < deals->GetCount(); ++i) {
        ulmarsh::SI<IDeal> deal(deals->GetAt(i));
        // A null pointer here means the entry does not provide IDeal; one such entry rejects the
        // whole request.
        if (deal.Get() == nullptr) {
            QOR_LOG_ERR("%s", kNotADeal);
            return kNotADeal;
        }
        if (!check->ValidateInt64("dealid", &deal->GetID())) return "Неверное значение [deal.ID]";
    }
    return CTransactionData::Validate(validator);
}

}  // namespace loyalty
