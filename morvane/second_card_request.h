// CSecondCardRequest: the part the card link and replacement requests share,
// a transaction with one more card.
#pragma once

#include "str_property.h"
#include "std_property.h"
#include "transaction_data.h"

namespace loyalty {

// What tells the two requests apart besides their interfaces: the second
// card's attributes in the XML form, the validation's trace and its failure
// texts.
struct SecondCardForm
{
    const char* idAttribute;
    const char* typeAttribute;
    const char* checkTrace;
    const char* badType;
    const char* badId;
};

// The transaction's own client identifier stays the card presented at the
// terminal; the second card is checked by the same configured rules, before
// the transaction data. A derived class holds the second card's two
// properties in its own table and hands them here.
class CSecondCardRequest : public CTransactionData
{
public:
    CSecondCardRequest(ulmarsh::ISysObject* node, const SecondCardForm& form);

    // The second card "" and type 0, then the transaction's Clear.
    void Clear() override;
    // The second card's type and number attributes (the number hidden as the
    // transaction's own is when flags bit 0 is set), then a "Transaction"
    // element with the transaction's form. 0, or -1 (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form; "Transaction" must be there. A missing number reads
    // as "", a missing type as 0. 0, or -1 (logged).
    int LoadFromXml(ulmarsh::IXml* node) override;
    // The second card's "clientidtype" and "clientid", then the transaction.
    const char* Validate(IValidator* validator) override;

protected:
    virtual ulmarsh::CStrProperty& SecondCardID() = 0;
    virtual ulmarsh::CStdProperty<int>& SecondCardType() = 0;

private:
    const SecondCardForm& m_form;
};

}  // namespace loyalty
