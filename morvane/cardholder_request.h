// CCardholderRequest: a cardholder's data or questionnaire options sent for
// one card, possibly asking for the cardholder's data and a statement too.
#pragma once

#include "acc_statement_params_interface.h"
#include "cardholder_request_interface.h"
#include "serializible2xml.h"
#include "transaction_data.h"

namespace loyalty {

// ClientID and ClientIDType are this class's own: the transaction's virtual
// accessors reach them, so the transaction's validation and XML form use
// them, while the transaction's Clear leaves them. CardholderInfo holds
// ICardholderInfoItem entries, FormOptions IFormOptionsItem entries.
#define CARDHOLDER_REQUEST_PROPERTIES(P)                                              \
    P(Text, ClientID, "ClientID", "")                                                 \
    P(Int, ClientIDType, "ClientIDType", 0)                                           \
    P(Object<ulmarsh::IObjectCollection>, CardholderInfo, "CardholderInfo", nullptr)  \
    P(Int, GetCardholder, "GetCardholder", 0)                                         \
    P(Int, GetAccStatement, "GetAccStatement", 0)                                     \
    P(Object<IAccStatementParams>, AccStatementParams, "AccStatementParams", nullptr) \
    P(Object<ulmarsh::IObjectCollection>, FormOptions, "FormOptions", nullptr)

// Its property set (the transaction part as the property "Transaction"),
// generic XML form over that set and script binding replace the
// transaction's. It may wait for a later upload, as cardholder data.
class CCardholderRequest : public CTransactionData,
                           public ulmarsh::CInterfaceImpl<ICardholderRequest>,
                           public ulmarsh::CSerializible2XmlImpl<CCardholderRequest>,
                           public CPythonObjectImpl<ICardholderRequest>
{
public:
    static constexpr const char* TypeId = "773D8ABC-CD41-414c-A96D-1764B431484D";

    explicit CCardholderRequest(ulmarsh::ISysObject* node);

    // The two lists and the statement parameters (not checked: Validate then
    // throws -401), then the transaction's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    // This class's type identifier, for IObject too: the factory clones an
    // unnamed object by it.
    const char* GetClassId() override { return TypeId; }

    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, Extensions)
    ULMARSH_ACCESSORS(CARDHOLDER_REQUEST_PROPERTIES)

    // The generic form; when flags bit 0 asks for the form written to the
    // log, the "ClientID" attribute is hidden as the transaction's
    // "clientid" is. 0, or the generic form's failure.
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // The transaction (with this class's card), then cardholder data and
    // form options not both (the refusal is in Windows-1251, as the
    // cash-register programs compare it). Throws CException -401 when
    // CardholderInfo is missing, or holds entries and FormOptions is missing.
    const char* Validate(IValidator* validator) override;
    bool IsOfflineAllowed() override { return true; }
    int GetOperationType() override { return kCardholder; }

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", CARDHOLDER_REQUEST_PROPERTIES)
};

}  // namespace loyalty
