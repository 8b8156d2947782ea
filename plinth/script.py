# -*- coding: utf-8 -*-
"""Cheque texts of the loyalty kit: an example to copy and adapt.

After a loyalty operation the kit calls the function of this file named after
the operation ("AuthPointsCheque", "RefundCheque", "GetInfoCheque",
"ReverseCheque" ...) with three arguments:

  request    the operation's request (for ReverseCheque: the stored operation)
  response   the processing centre's answer
  succeeded  True when the operation succeeded

request and response are read-only objects, or None when the kit has none.
Every object has:

  interface_id  e.g. "loyalty::IAuthRequest(1.11)"
  type_name     e.g. "loyalty::IAuthRequest *"
  xml           the object's XML form, as text
  ...           its properties, named as in that XML form; values are texts
                (convert them: int(response.amount)), nested objects are
                objects again and collections are tuples

Ask for a property that may be missing with getattr(obj, "name", default);
print(dir(obj)) lists what an object has.

Return the cheque text as a str, or None for no cheque. An exception is
written to the kit's log (type, message and traceback); the cheque is then
simply not printed. Keep card numbers out of the text you return and out of
the messages of exceptions you raise.
"""

WIDTH = 32


def _line(left, right=""):
    """One cheque line: left text, right text at the right margin."""
    space = max(1, WIDTH - len(left) - len(right))
    return left + " " * space + right


def _cheque(title, request, response, succeeded):
    lines = ["=" * WIDTH, title.center(WIDTH), "=" * WIDTH]
    if not succeeded:
        lines.append("Операция будет выполнена позже")
    if response is not None:
        for name, caption in (("balance", "Баланс"), ("points", "Баллы")):
            value = getattr(response, name, None)
            if isinstance(value, str) and value:
                lines.append(_line(caption + ":", value))
    lines.append("Спасибо за покупку!")
    return "\n".join(lines)


def _titled(title):
    """A cheque function that prints the standard cheque under title."""
    def cheque(request, response, succeeded):
        return _cheque(title, request, response, succeeded)
    return cheque


# One function per operation; replace a line by your own def to change one.
AuthPointsCheque = _titled("Начисление баллов")
RefundCheque = _titled("Возврат")
ActivateCheque = _titled("Активация карты")
AuthGiftCheque = _titled("Подарок")
LinkCardCheque = _titled("Привязка карты")
ReplaceCardCheque = _titled("Замена карты")
AuthDealsCheque = _titled("Купоны")
DirectPointsCheque = _titled("Начисление баллов")
IssueDealCheque = _titled("Выдача купона")
GetInfoCheque = _titled("Информация по карте")
GetInfoDealsCheque = _titled("Купоны по карте")


def SetCardholderCheque(request, response, succeeded):
    return None


def ReverseCheque(operation, response, succeeded):
    # operation is the stored operation: its OperType, Status and the
    # original Request and Response are among its properties.
    title = "Отмена: " + getattr(operation, "OperType", "") if operation is not None else "Отмена"
    return _cheque(title, None, response, succeeded)


def UnknownCheque(request, response, succeeded):
    return None
