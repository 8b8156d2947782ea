/*
 * Adds a list of returned payments to an authorisation response, creating and releasing it with
 * the object and storing it in XML ahead of the base class's nested form.
 */
#include "refund_auth_response.h"

#include <stdexcept>

#include "boundary.h"
#include "pay_means_xml.h"

namespace loyalty {

using ulmarsh::SI;

CRefundAuthResponse::CRefundAuthResponse(ulmarsh::ISysObject* node)
    : CAuthResponse(node),
      ulmarsh::CInterfaceImpl<IRefundResponse>(node),
      CPythonObjectImpl<IRefundResponse>(node, "loyalty::IRefundResponse *")
{
}

int CRefundAuthResponse::OnCreate()
{
    m_Payment.Create("Collection", this);
    return CAuthResponse::OnCreate();
}

void CRefundAuthResponse::OnDestroy()
{
    m_Payment.Release();
    CAuthResponse::OnDestroy();
}

const char* CRefundAuthResponse::GetClassId()
{
    return TypeId;
}

int CRefundAuthResponse::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        // Must leave the node on the refund's own element, as "AuthResponse" is added beside
        // "PayMeans", not inside it.
        SavePayMeans(xml, GetPayment(), "means");
        xml.AddChild("AuthResponse");
        if (CAuthResponse::SaveToXml(node, flags) < 0)
            throw std::runtime_error("ошибка при сохранении данных ответа авторизации");
        return 0;
    });
}

int CRefundAuthResponse::LoadFromXml(ulmarsh::IXml* node)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        SI<ulmarsh::IObjectCollection> payments = CreateChild<ulmarsh::IObjectCollection>("Collection");
        // The new list replaces the old one before reading, so loading two payments over three
        // leaves two, and a form without "PayMeans" leaves none.
        SetPayment(payments.Get());
        if (xml.FirstChild("PayMeans")) {
            LoadPayMeans(xml, payments.Get(), this, "means");
            // Without this step up, "AuthResponse" would be looked for inside "PayMeans".
            xml.Parent();
        }
        xml.EnterRequiredChild("AuthResponse");
        if (CAuthResponse::LoadFromXml(node) < 0)
            throw std::runtime_error("ошибка при чтении данных ответа авторизации");
        return 0;
    });
}

}  // namespace loyalty
