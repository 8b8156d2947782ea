#include "link_request.h"

namespace loyalty {

namespace {

// "допольнительной" is spelt as the texts the cash-register programs compare.
const SecondCardForm kLinkForm = {"link_clientid", "link_clientidtype", "Проверка данных запроса привязки карты",
                                  "Неверное значение [clientidtype] допольнительной карты",
                                  "Неверное значение [clientid] допольнительной карты"};

}  // namespace

CLinkRequest::CLinkRequest(ulmarsh::ISysObject* node)
    : CSecondCardRequest(node, kLinkForm),
      ulmarsh::CInterfaceImpl<ILinkRequest>(node),
      CPythonObjectImpl<ILinkRequest>(node, "loyalty::ILinkRequest *")
{
}

}  // namespace loyalty
