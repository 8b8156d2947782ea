// CInfoRequest: the card information request, the transaction data with an
// optional cheque to pre-calculate and an optional account statement.
#pragma once

#include "acc_statement_params_interface.h"
#include "cheque.h"
#include "info_request_interface.h"
#include "transaction_data.h"

namespace loyalty {

// Cheque holds IChequeItem entries; GetAccStatement non-zero asks for the
// statement that AccStatementParams describes.
#define INFO_REQUEST_PROPERTIES(P)                                                    \
    P(Object<ulmarsh::IObjectCollection>, Cheque, "Cheque", nullptr)                  \
    P(Int, GetAccStatement, "GetAccStatement", 0)                                     \
    P(Object<IAccStatementParams>, AccStatementParams, "AccStatementParams", nullptr) \
    P(Text, Currency, "Currency", "")

// Its property set (the transaction part as the property "Transaction") and
// script binding replace the transaction's; its XML form is reached through
// the transaction's ISerializible2Xml part. Clear and IQueryInfo are the
// transaction's: offline not allowed, operation type 3.
class CInfoRequest : public CTransactionData,
                     public ulmarsh::CInterfaceImpl<IInfoRequest_1_10>,
                     public ulmarsh::CInterfaceImpl<IInfoRequest_1_8>,
                     public ulmarsh::CInterfaceImpl<IInfoRequest>,
                     public CPythonObjectImpl<IInfoRequest>,
                     public CCheque
{
public:
    static constexpr const char* TypeId = "041C0E18-7BCF-4624-B2DB-43ACEF4C3E41";

    explicit CInfoRequest(ulmarsh::ISysObject* node);

    // The cheque list and the statement parameters (-1 when one cannot be
    // made), then the transaction's OnCreate.
    int OnCreate() override;
    void OnDestroy() override;
    const char* GetClassId() override { return TypeId; }

    LOYALTY_REQUEST_CARD_ACCESSORS
    ULMARSH_ACCESSORS(INFO_REQUEST_PROPERTIES)

    // CCheque
    ulmarsh::IObjectCollection* GetChequeCollection() override { return m_Cheque.Get(); }
    void SetChequeCollection(ulmarsh::IObjectCollection* list) override { m_Cheque.Set(list); }
    ulmarsh::IObject* GetChequeOwner() override { return this; }

    // A "Transaction" element with the transaction's form, a "Cheque"
    // element with the items, the attribute "GetAccStatement", an
    // "AccStatementParams" element with the parameters' own attributes (when
    // held) and the attribute "Currency". 0, or -1 (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form; "Transaction" and "Cheque" must be there (else -1,
    // "элемент не найден"). Without "AccStatementParams" the parameters held
    // stay; a missing "GetAccStatement" reads as 0, "Currency" as "".
    int LoadFromXml(ulmarsh::IXml* node) override;
    // The cheque items, then the statement's "count_limit" when a statement
    // is asked for (without parameters that fails too), then the transaction.
    const char* Validate(IValidator* validator) override;

protected:
    ULMARSH_DERIVED_PROPERTY_TABLE(CTransactionData, Transaction, "Transaction", INFO_REQUEST_PROPERTIES)
};

}  // namespace loyalty
