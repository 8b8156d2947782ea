#include "cardholder_request.h"

#include "card_data_mask.h"
#include "secret_str_property.h"

namespace loyalty {

namespace {

// "В запросе Cardholder не могут быть одновременно включены данные держателя
// карты и параметры анкеты" in Windows-1251.
const char* const kDataWithFormOptions =
    "\xC2 \xE7\xE0\xEF\xF0\xEE\xF1\xE5 Cardholder \xED\xE5 \xEC\xEE\xE3\xF3\xF2 \xE1\xFB\xF2\xFC "
    "\xEE\xE4\xED\xEE\xE2\xF0\xE5\xEC\xE5\xED\xED\xEE \xE2\xEA\xEB\xFE\xF7\xE5\xED\xFB \xE4\xE0\xED\xED\xFB\xE5 "
    "\xE4\xE5\xF0\xE6\xE0\xF2\xE5\xEB\xFF \xEA\xE0\xF0\xF2\xFB \xE8 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xFB "
    "\xE0\xED\xEA\xE5\xF2\xFB";

}  // namespace

CCardholderRequest::CCardholderRequest(ulmarsh::ISysObject* node)
    : CTransactionData(node),
      ulmarsh::CInterfaceImpl<ICardholderRequest>(node),
      ulmarsh::CSerializible2XmlImpl<CCardholderRequest>(node, &m_propertySet),
      CPythonObjectImpl<ICardholderRequest>(node, "loyalty::ICardholderRequest *")
{
}

int CCardholderRequest::OnCreate()
{
    m_CardholderInfo.Create("Collection", this);
    m_AccStatementParams.Create("AccStatementParams", this);
    m_FormOptions.Create("Collection", this);
    return CTransactionData::OnCreate();
}

void CCardholderRequest::OnDestroy()
{
    m_FormOptions.Release();
    m_CardholderInfo.Release();
    m_AccStatementParams.Release();
    CTransactionData::OnDestroy();
}

int CCardholderRequest::SaveToXml(ulmarsh::IXml* node, int flags)
{
    const int result = ulmarsh::CSerializible2XmlImpl<CCardholderRequest>::SaveToXml(node, flags);
    // The generic walk leaves the cursor on this object's element, where the
    // attribute is replaced in place.
    if (result >= 0 && (flags & ulmarsh::CSecretStrProperty::kHiddenForLog) != 0)
        node->SetString("ClientID", MaskCardData(m_ClientID.Value(), m_ClientIDType.Get()).c_str());
    return result;
}

const char* CCardholderRequest::Validate(IValidator* validator)
{
    if (const char* failure = CTransactionData::Validate(validator)) return failure;
    ulmarsh::SI<ulmarsh::IObjectCollection> cardholderInfo(GetCardholderInfo());
    if (cardholderInfo->GetCount() > 0 && ulmarsh::SI<ulmarsh::IObjectCollection>(GetFormOptions())->GetCount() > 0)
        return kDataWithFormOptions;
    return nullptr;
}

}  // namespace loyalty
