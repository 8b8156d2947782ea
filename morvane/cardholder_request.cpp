/*
 * Extends the transaction data with cardholder entries, statement parameters and form options, all
 * created before the transaction's own OnCreate and released before its OnDestroy. Saving goes
 * through the generic property walk, followed by a masking step when the output is for a log.
 */
#include "cardholder_request.h"

#include "card_data_mask.h"
#include "common/windows1251_messages.h"
#include "secret_str_property.h"

namespace loyalty {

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
    // Masking has to follow the walk, which writes the ClientID in clear. Only the attribute
    // changes, not the property: a type 7 value "1234567890" is written as "******7890".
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
    // The two lists exclude each other: either may be filled, or neither, but entries in both fail
    // the request.
    if (cardholderInfo->GetCount() > 0 && ulmarsh::SI<ulmarsh::IObjectCollection>(GetFormOptions())->GetCount() > 0)
        return kCardholderBothListsMessage1251;
    return nullptr;
}

}  // namespace loyalty
