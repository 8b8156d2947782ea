// IRefundResponse: the answer to a refund, with the payment means and
// amounts given back.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"
#include "transaction_interface.h"

namespace loyalty {

// Operations 3 to 16 are IAuthResponse's on the same stored values.
class IRefundResponse : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IRefundResponse(1.8)";

    // IPaymentItem entries.
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Payment)
    ULMARSH_PROPERTY_ABSTRACT(Int64, TransactionID)
    ULMARSH_PROPERTY_ABSTRACT(Text, ChequeMessage)
    ULMARSH_PROPERTY_ABSTRACT(Text, OperatorMessage)
    ULMARSH_PROPERTY_ABSTRACT(Object<ITransaction>, Transaction)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, CardInfo)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, FmtCardInfo)
    // The linked transaction's; CException -401 without one.
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ~IRefundResponse() override {}
};

}  // namespace loyalty
