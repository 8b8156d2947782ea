// Requests made through a client's own Create operations, as the operation
// tests and the real-time client's tests send them.
#pragma once

#include "auth_request_interface.h"
#include "cheque_item_interface.h"
#include "morvane_interface.h"
#include "payment_item_interface.h"
#include "smart_interface.h"
#include "transaction_interface.h"
#include "support/TestSecrets.h"

namespace qor_test {

inline constexpr const char* kPurchaseCard = test_support::kPurchaseCardNumber;

// The shop's identity that the validator requires of every request.
inline void Identify(loyalty::IMorvane* client)
{
    client->SetTerminal("T-1");
    client->SetLocation("L-1");
    client->SetPartnerID(77);
}

// Holds an object that was created with one reference for the caller.
template <class I>
ulmarsh::SI<I> Take(I* created)
{
    ulmarsh::SI<I> held;
    held.Attach(created);
    return held;
}

// created (a request of the client's), for the card.
template <class I>
ulmarsh::SI<I> ForCard(I* created, const char* card = kPurchaseCard, int type = 5)
{
    ulmarsh::SI<I> request = Take(created);
    ulmarsh::SI<loyalty::ITransaction> transaction(request.Get());
    transaction->SetClientID(card);
    transaction->SetClientIDType(type);
    return request;
}

// created as a valid payment of 15.00 by card for one cheque line.
template <class Request>
ulmarsh::SI<Request> Purchase(loyalty::IMorvane* client, Request* created)
{
    ulmarsh::SI<Request> request = ForCard(created);
    ulmarsh::SI<loyalty::IAuthRequest> purchase(request.Get());
    purchase->SetAmount(1500);
    ulmarsh::SI<loyalty::IPaymentItem> payment = Take(client->CreatePaymentItem());
    payment->SetPayMeans("C");
    payment->SetAmount(1500);
    purchase->GetPayment()->Add(payment.Get());
    ulmarsh::SI<loyalty::IChequeItem> line = Take(client->CreateChequeItem());
    line->SetProduct("P1");
    line->SetQuantity(1.0);
    line->SetAmount(1500);
    purchase->GetCheque()->Add(line.Get());
    return request;
}

}  // namespace qor_test
