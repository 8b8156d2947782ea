/*
 * Wraps an ordinary authorisation request with the four fields that name the refunded operation.
 * Clearing, XML and validation each deal with those fields first, then pass the same node or
 * validator on to CAuthRequest.
 */
#include "refund_auth_request.h"

#include <stdexcept>

#include "_log_client.h"
#include "boundary.h"

namespace loyalty {

CRefundAuthRequest::CRefundAuthRequest(ulmarsh::ISysObject* node)
    : CAuthRequest(node),
      ulmarsh::CInterfaceImpl<IRefundRequest>(node),
      CPythonObjectImpl<IRefundRequest>(node, "loyalty::IRefundRequest *")
{
}

const char* CRefundAuthRequest::GetClassId()
{
    return TypeId;
}

void CRefundAuthRequest::Clear()
{
    SetOrigID("");
    SetOrigTerminal("");
    SetOrigLocation("");
    SetOrigPartnerID(0);
    CAuthRequest::Clear();
}

int CRefundAuthRequest::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        xml.SetString("origid", GetOrigID());
        xml.SetString("origterminal", GetOrigTerminal());
        xml.SetString("origlocation", GetOrigLocation());
        xml.SetInt64("origpartnerid", &GetOrigPartnerID());
        // Comes after the attributes because it moves the shared node into the child, where the
        // base class then writes its own form.
        xml.AddChild("AuthRequest");
        // A negative base result becomes an exception, so AtXmlBoundary turns it into this
        // method's -1.
        if (CAuthRequest::SaveToXml(node, flags) < 0)
            throw std::runtime_error("ошибка при сохранении данных запроса авторизации");
        return 0;
    });
}

int CRefundAuthRequest::LoadFromXml(ulmarsh::IXml* node)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        // The fields are set before "AuthRequest" is looked for, so a load that fails there has
        // already replaced them.
        SetOrigID(xml.GetString("origid"));
        SetOrigTerminal(xml.GetString("origterminal"));
        SetOrigLocation(xml.GetString("origlocation"));
        long long origPartnerId = 0;
        xml.GetInt64("origpartnerid", &origPartnerId);
        SetOrigPartnerID(origPartnerId);
        xml.EnterRequiredChild("AuthRequest");
        if (CAuthRequest::LoadFromXml(node) < 0)
            throw std::runtime_error("ошибка при загрузке данных запроса авторизации");
        return 0;
    });
}

const char* CRefundAuthRequest::Validate(IValidator* validator)
{
    QOR_TRACE(trace, "Проверка данных возврата покупки");
    ulmarsh::SI<IValidator> check(validator);
    // The rule names carry no "orig" prefix, while the messages name the refund's attributes. The
    // first failure ends the check: if terminal and location are both bad, only [origterminal] is
    // reported.
    if (!check->ValidateString("id", GetOrigID())) return "Неверное значение [origid]";
    if (!check->ValidateString("terminal", GetOrigTerminal())) return "Неверное значение [origterminal]";
    if (!check->ValidateString("location", GetOrigLocation())) return "Неверное значение [origlocation]";
    if (!check->ValidateInt64("partnerId", &GetOrigPartnerID())) return "Неверное значение [origpartnerId]";
    return CAuthRequest::Validate(validator);
}

}  // namespace loyalty
