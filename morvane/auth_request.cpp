/*
 * Carries a payment authorisation request through creation, XML and validation, extending the
 * transaction data with an amount, a currency, pay means, a cheque and authentication data.
 * OnCreate must succeed first, since the other methods use the collections and the authentication
 * object it makes. Saving and loading walk one shared XML position through the child elements, and
 * validation checks the payment and cheque sums against the amount before handing over to the
 * transaction. Paying with points changes the cheque rule and rules out offline handling.
 */
#include "auth_request.h"

#include <stdexcept>

#include "_log_client.h"
#include "boundary.h"
#include "pay_means_xml.h"
#include "payment_item_interface.h"

namespace loyalty {

namespace {

using ulmarsh::SI;

// Bit in SaveToXml's flags that masks the authentication token; it is tested with &, so other bits
// may be set beside it.
constexpr int kHiddenForLog = 1;
// The pay means of points.
constexpr char kPoints = 'P';

const char* const kPointsWithOthers =
    "Платежный инструмент 'P' не может быть использован совместно с другими платежными инструментами";

}  // namespace

CAuthRequest::CAuthRequest(ulmarsh::ISysObject* node)
    : CTransactionData(node),
      ulmarsh::CInterfaceImpl<IAuthRequest>(node),
      ulmarsh::CInterfaceImpl<IInfoRequest>(node),
      CPythonObjectImpl<IAuthRequest>(node, "loyalty::IAuthRequest *")
{
}

int CAuthRequest::OnCreate()
{
    // Stops at the first object that cannot be created, before the transaction part is started.
    if (!m_Payment.Create("Collection", this) || !m_Cheque.Create("Collection", this) ||
        !m_Authentication.Create("Authentication", this))
        return -1;
    return CTransactionData::OnCreate();
}

// Undoes OnCreate in reverse: the transaction part goes first, then the three objects.
void CAuthRequest::OnDestroy()
{
    CTransactionData::OnDestroy();
    m_Authentication.Release();
    m_Cheque.Release();
    m_Payment.Release();
}

const char* CAuthRequest::GetClassId()
{
    return TypeId;
}

void CAuthRequest::Clear()
{
    m_Amount.Set(0);
    m_Currency.Set("");
    // The collections and the authentication object are emptied in place, not replaced, so they
    // must already exist.
    m_Payment->Clear();
    m_Cheque->Clear();
    m_Authentication->SetToken("");
    m_Authentication->SetPurchaseId("");
    CTransactionData::Clear();
}

int CAuthRequest::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        // AddChild moves into the new element, and the transaction writes through the same node.
        // Each AddChild therefore needs its Parent, or the following values would land in the
        // wrong element.
        xml.AddChild("Transaction");
        if (CTransactionData::SaveToXml(node, flags) < 0)
            throw std::runtime_error("ошибка при сохранении данных транзакции");
        xml.Parent();
        xml.SetInt64("amount", &GetAmount());
        xml.SetString("currency", GetCurrency());
        xml.AddChild("Cheque");
        if (SaveItemsToXml(node, flags) < 0) throw std::runtime_error("ошибка при сохранении данных чека");
        xml.Parent();
        SavePayMeans(xml, GetPayment(), "type");
        IAuthentication* authentication = GetAuthentication();
        // The purchase identifier decides whether the element is written at all: a token without
        // one is left out.
        if (authentication != nullptr && *authentication->GetPurchaseId() != '\0') {
            const char* token = authentication->GetToken();
            // An empty token stays empty even when masking is asked for, so the output still shows
            // that none was set.
            if ((flags & kHiddenForLog) != 0 && *token != '\0') token = ulmarsh::CLogClient::kMaskedValue;
            xml.AddChild("Authentication");
            xml.SetString("purchaseId", authentication->GetPurchaseId());
            xml.SetString("token", token);
            xml.Parent();
        }
        return 0;
    });
}

int CAuthRequest::LoadFromXml(ulmarsh::IXml* node)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        xml.EnterRequiredChild("Transaction");
        if (CTransactionData::LoadFromXml(node) < 0) throw std::runtime_error("ошибка при загрузке данных транзакции");
        xml.Parent();
        // Starts from the present amount, which therefore stays in force unless GetInt64 stores
        // another.
        long long amount = GetAmount();
        xml.GetInt64("amount", &amount);
        SetAmount(amount);
        if (const char* currency = xml.GetString("currency")) SetCurrency(currency);
        xml.EnterRequiredChild("Cheque");
        if (LoadItemsFromXml(node) < 0) throw std::runtime_error("ошибка при загрузке данных чека");
        xml.Parent();
        xml.EnterRequiredChild("PayMeans");
        // A fresh collection replaces the old one, so entries from an earlier load do not mix with
        // the new ones.
        SI<ulmarsh::IObjectCollection> payments = CreateChild<ulmarsh::IObjectCollection>("Collection");
        SetPayment(payments.Get());
        LoadPayMeans(xml, payments.Get(), this, "type");
        xml.Parent();
        // Replaced even when the optional element is absent, so an earlier purchase identifier and
        // token do not survive a load.
        SI<IAuthentication> authentication = CreateChild<IAuthentication>("Authentication");
        SetAuthentication(authentication.Get());
        if (xml.FirstChild("Authentication")) {
            authentication->SetPurchaseId(xml.GetString("purchaseId"));
            authentication->SetToken(xml.GetString("token"));
            xml.Parent();
        }
        return 0;
    });
}

const char* CAuthRequest::Validate(IValidator* validator)
{
    QOR_TRACE(trace, "Проверка данных запроса авторизации");
    SI<IValidator> check(validator);
    if (!check->ValidateInt64("amount", &GetAmount())) return "Неверное значение [amount]";
    if (!check->ValidateString("currency", GetCurrency())) return "Неверное значение [currency]";
    SI<IAuthentication> authentication(GetAuthentication());
    if (!check->ValidateString("purchaseid", authentication->GetPurchaseId())) return "Неверное значение [purchaseid]";
    if (!check->ValidateString("token", authentication->GetToken())) return "Неверное значение [token]";
    // Worked out once from the pay means and passed to both checks below, which must agree on
    // whether points are used.
    const bool pointsPayment = HasPayMeans(kPoints);
    if (const char* failure = ValidatePayments(validator, pointsPayment)) return failure;
    if (const char* failure = ValidateCheque(validator, pointsPayment)) return failure;
    return CTransactionData::Validate(validator);
}

const char* CAuthRequest::ValidatePayments(IValidator* validator, bool pointsPayment)
{
    SI<ulmarsh::IObjectCollection> payments(GetPayment());
    // With no pay means or a zero amount, neither the entries nor their sum are checked.
    if (payments->GetCount() == 0 || GetAmount() == 0) return nullptr;
    SI<IValidator> check(validator);
    long long sum = 0;
    for (int i = 0; i < payments->GetCount(); ++i) {
        SI<IPaymentItem> payment(payments->GetAt(i));
        if (!check->ValidateString("payMeans", payment->GetPayMeans()))
            return "Неверный тип платежного инструмента [payMeans]";
        if (!check->ValidateInt64("amount", &payment->GetAmount()))
            return "Неверная сумма по платежному инструменту [amount]";
        sum += payment->GetAmount();
    }
    // The match must be exact: for an amount of 1000, entries of 600 and 400 pass, while 600 and
    // 300 give 900 and fail.
    if (sum != GetAmount()) {
        QOR_LOG_ERR("Сумма по всем платежным инструментам не равна общей сумме %lld != %lld", sum, GetAmount());
        return "Сумма по всем платежным инструментам не равна общей сумме";
    }
    // Counts entries, not kinds, so a points entry must be the only one.
    if (pointsPayment && payments->GetCount() >= 2) {
        QOR_LOG_ERR("%s", kPointsWithOthers);
        return kPointsWithOthers;
    }
    return nullptr;
}

const char* CAuthRequest::ValidateCheque(IValidator* validator, bool pointsPayment)
{
    if (GetItemCount() == 0 || GetAmount() == 0) return nullptr;
    long long sum = 0;
    // ValidateItems also fills sum, which the comparisons below need.
    if (const char* failure = ValidateItems(validator, sum)) return failure;
    // For an amount of 300 and a cheque totalling 1000, a points payment passes; with other pay
    // means the same cheque fails, as the totals must be equal.
    if (pointsPayment) {
        // Points may pay for part of a cheque.
        if (sum < GetAmount()) {
            QOR_LOG_ERR("Сумма по всем позициям чека меньше общей суммы %lld < %lld", sum, GetAmount());
            return "Сумма по всем позициям чека меньше общей суммы";
        }
    } else if (sum != GetAmount()) {
        QOR_LOG_ERR("Сумма по всем позициям чека не равна общей сумме %lld != %lld", sum, GetAmount());
        return "Сумма по всем позициям чека не равна общей сумме";
    }
    return nullptr;
}

bool CAuthRequest::HasPayMeans(char means)
{
    SI<ulmarsh::IObjectCollection> payments(GetPayment());
    for (int i = 0; i < payments->GetCount(); ++i) {
        SI<IPaymentItem> payment(payments->GetAt(i));
        // Compares only the first character, so an empty string does not match 'P'.
        if (payment->GetPayMeans()[0] == means) return true;
    }
    return false;
}

bool CAuthRequest::IsOfflineAllowed()
{
    SI<ulmarsh::IObjectCollection> payments(GetPayment());
    // A request without pay means is not allowed offline either.
    return payments->GetCount() > 0 && !HasPayMeans(kPoints);
}

}  // namespace loyalty
