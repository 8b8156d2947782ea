// The transaction the SOAP tests send: every request carries one.
#pragma once

#include "soapH.h"

namespace qor_test {

// Card number given as "pan"; the transaction points at pan, which must
// outlive it.
inline ns1__TransactionData MakeTransaction(char*& pan)
{
    ns1__TransactionData transaction;
    transaction.id = const_cast<char*>("T-1");
    transaction.terminal = const_cast<char*>("term-7");
    transaction.location = const_cast<char*>("shop-3");
    transaction.partnerId = 42;
    transaction.__union_TransactionData = SOAP_UNION__ns1__union_TransactionData_pan;
    transaction.union_TransactionData.pan = &pan;
    transaction.dateTime = const_cast<char*>("20261212140000");
    return transaction;
}

}  // namespace qor_test
