/*
 * Builds a direct request on top of the transaction data and validates it: its own two fields
 * first, then the inherited part, stopping at the first failure and returning that failure's text.
 */
#include "direct_request.h"

namespace loyalty {

CDirectRequest::CDirectRequest(ulmarsh::ISysObject* node)
    : CTransactionData(node),
      ulmarsh::CInterfaceImpl<IDirectRequest>(node),
      ulmarsh::CSerializible2XmlImpl<CDirectRequest>(node, &m_propertySet),
      CPythonObjectImpl<IDirectRequest>(node, "loyalty::IDirectRequest *")
{
}

const char* CDirectRequest::Validate(IValidator* validator)
{
    ulmarsh::SI<IValidator> check(validator);
    if (!check->ValidateInt64("pnt_amount", &GetAmount())) return "Неверное значение [amount]";
    if (!check->ValidateInt64("promoid", &GetPromoID())) return "Неверное значение [promoid]";
    // Reached only when both own fields pass, so a bad amount hides a promoid or transaction
    // error.
    return CTransactionData::Validate(validator);
}

}  // namespace loyalty
