/*
 * Wraps a transaction's clearing, saving, loading and validation with those of one more card,
 * whose storage a derived class supplies through two accessors. The form passed to the constructor
 * picks the XML attributes and failure texts; it is kept by reference, so it must outlive the
 * request. Validation stops at the first failure and reaches the base transaction after both card
 * checks pass.
 */
#include "second_card_request.h"

#include <stdexcept>

#include "_log_client.h"
#include "boundary.h"
#include "card_data_mask.h"
#include "secret_str_property.h"

namespace loyalty {

CSecondCardRequest::CSecondCardRequest(ulmarsh::ISysObject* node, const SecondCardForm& form)
    : CTransactionData(node), m_form(form)
{
}

void CSecondCardRequest::Clear()
{
    SecondCardID().Set("");
    SecondCardType().Set(0);
    CTransactionData::Clear();
}

int CSecondCardRequest::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        const int type = SecondCardType().Get();
        xml.SetInt(m_form.typeAttribute, type);
        // Every card-bearing type is hidden from the log, as the
        // transaction's own card is.
        const bool hidden = (flags & ulmarsh::CSecretStrProperty::kHiddenForLog) != 0;
        xml.SetString(m_form.idAttribute, hidden ? MaskCardData(SecondCardID().Value(), type) : SecondCardID().Value());
        // Both attributes are set before this call, because the base then writes into the new
        // element through the same node.
        xml.AddChild("Transaction");
        // Throwing passes the base's failure to the boundary, which turns it into the -1 of this
        // call.
        if (CTransactionData::SaveToXml(node, flags) < 0)
            throw std::runtime_error("ошибка при сохранении данных запроса авторизации");
        return 0;
    });
}

int CSecondCardRequest::LoadFromXml(ulmarsh::IXml* node)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        int type = 0;
        xml.GetInt(m_form.typeAttribute, &type);
        SecondCardType().Set(type);
        SecondCardID().Set(xml.GetString(m_form.idAttribute));
        xml.EnterRequiredChild("Transaction");
        if (CTransactionData::LoadFromXml(node) < 0)
            throw std::runtime_error("ошибка при загрузке данных запроса авторизации");
        return 0;
    });
}

const char* CSecondCardRequest::Validate(IValidator* validator)
{
    QOR_TRACE(trace, "%s", m_form.checkTrace);
    ulmarsh::SI<IValidator> check(validator);
    if (!check->ValidateInt("clientidtype", &SecondCardType().Get())) return m_form.badType;
    if (!check->ValidateClientID("clientid", SecondCardType().Get(), SecondCardID().Get())) return m_form.badId;
    return CTransactionData::Validate(validator);
}

}  // namespace loyalty
