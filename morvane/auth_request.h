// CAuthRequest: the authorisation request, the transaction data and the
// purchase (amount, currency, payments, cheque, authentication).
#pragma once

#include "auth_request_interface.h"
#include "authentication_interface.h"
#include "cheque.h"
#include "info_request_interface.h"
#include "transaction_data.h"

namespace loyalty {

// Payment holds IPaymentItem entries, Cheque IChequeItem entries.
#define AUTH_REQUEST_PROPERTIES(P)                                     \
    P(Int64, Amount, "amount", 0)                                      \
    P(Text, Currency, "currency", "643")                               \
    P(Object<ulmarsh::IObjectCollection>, Payment, "Payment", nullptr) \
    P(Object<ulmarsh::IObjectCollection>, Cheque, "Cheque", nullptr)   \
    P(Object<IAuthentication>, Authentication, "Authentication", nullptr)

// Its property set, holding the transaction part as the property
// "Transaction", and its script binding replace the transaction's; its XML
// form is reached through the transaction's ISerializible2Xml part.
class CAuthRequest : public CTransactionData,
                     public ulmarsh::CInterfaceImpl<IAuthRequest>,
                     public ulmarsh::CInterfaceImpl<IInfoRequest>,
                     public CPythonObjectImpl<IAuthRequest>,
                     public CCheque
{
public:
    static constexpr const char* TypeId = "49896330-A117-4d0b-906F-479ADEB99295";

    explicit CAuthRequest(ulmarsh::ISysObject* node);

    // Creates the payment and cheque lists and the authentication object
    // (-1 when one cannot be made), then the transaction's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    const char* GetClassId() override;

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(AUTH_REQUEST_PROPERTIES)

    // CCheque
    ulmarsh::IObjectCollection* GetChequeCollection() override { return m_Cheque.Get(); }
    void SetChequeCollection(ulmarsh::IObjectCollection* list) override { m_Cheque.Set(list); }
    ulmarsh::IObject* GetChequeOwner() override { return this; }

    // IInfoRequest: an authorisation request wants no account statement.
    const int& GetGetAccStatement() override { return kNoAccStatement; }
    void SetGetAccStatement(const int& /*value*/) override {}
    IAccStatementParams* GetAccStatementParams() override { return nullptr; }
    void SetAccStatementParams(IAccStatementParams* /*params*/) override {}

    void Clear() override;
    // A "Transaction" element with the transaction's form, the attributes
    // "amount" and "currency", a "Cheque" element with the items, a
    // "PayMeans" element with an "item" ("type", "amount") per payment, and
    // when a purchase identifier is set an "Authentication" element
    // ("purchaseId", and "token" hidden when flags bit 0 is set). 0, or -1
    // (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form; "Transaction", "Cheque" and "PayMeans" must be there
    // (else -1, "элемент не найден"). The lists and the authentication
    // object are replaced by new ones.
    int LoadFromXml(ulmarsh::IXml* node) override;
    // Amount, currency, authentication, payments and cheque, then the
    // transaction.
    const char* Validate(IValidator* validator) override;
    // At least one payment and none by the means "P" (points), whose answer
    // cannot wait.
    bool IsOfflineAllowed() override;
    int GetOperationType() override { return kAuthorisation; }

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", AUTH_REQUEST_PROPERTIES)

private:
    static constexpr int kNoAccStatement = 0;

    // Whether some payment's means begins with means.
    bool HasPayMeans(char means);
    // The payment checks of Validate; NULL when they pass.
    const char* ValidatePayments(IValidator* validator, bool pointsPayment);
    // The cheque checks of Validate; NULL when they pass.
    const char* ValidateCheque(IValidator* validator, bool pointsPayment);
};

}  // namespace loyalty
