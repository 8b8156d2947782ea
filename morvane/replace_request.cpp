/*
 * Hands the second-card base the old card's property names and error texts, and passes one system
 * node to all three bases.
 */
#include "replace_request.h"

namespace loyalty {

namespace {

// The first two strings repeat the property names in REPLACE_REQUEST_PROPERTIES.
const SecondCardForm kReplaceForm = {"old_clientid", "replace_clientidtype", "Проверка данных запроса замены карты",
                                     "Неверное значение [clientidtype] старой карты",
                                     "Неверное значение [clientid] старой карты"};

}  // namespace

CReplaceRequest::CReplaceRequest(ulmarsh::ISysObject* node)
    : CSecondCardRequest(node, kReplaceForm),
      ulmarsh::CInterfaceImpl<IReplaceRequest>(node),
      CPythonObjectImpl<IReplaceRequest>(node, "loyalty::IReplaceRequest *")
{
}

}  // namespace loyalty
