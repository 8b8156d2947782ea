// CRequestBuilder: turns the loyalty request objects into the generated SOAP
// request structures of one call, with the client's settings in place of
// empty transaction fields, its card mapper and its own extensions.
#pragma once

#include "auth_deals_request_interface.h"
#include "auth_request_interface.h"
#include "cardholder_request_interface.h"
#include "direct_request_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "link_request_interface.h"
#include "multy_type_factory.h"
#include "refund_request_interface.h"
#include "replace_request_interface.h"
#include "soapH.h"

#include <log4cplus/logger.h>

namespace loyalty {

class CMorvane;

// Every structure, array and text is made in the call's arena and lives
// until the call returns; nothing is freed here. Each builder returns 0 or a
// negative client code: -1 for an object that is no transaction, -587 for a
// client-identifier type out of range, -584 (the client's last error set)
// for a request without the part the element needs. A collection entry of
// the wrong kind or a missing Payment or Deals collection throws
// ulmarsh::CException -401, which the operation's boundary turns into its
// result.
class CRequestBuilder
{
public:
    CRequestBuilder(CMorvane& client, CMultyTypeFactory& arena);

    // The transaction part of any request (asked for "loyalty::ITransaction(1.8)").
    int FillTransactionData(ulmarsh::Interface* request, ns1__TransactionData* out);
    int FillAuthRequestData(IAuthRequest* request, ns1__AuthRequestData* out);
    int FillRefundRequestData(IRefundRequest* request, ns1__RefundRequestData* out);
    int FillLinkCardRequest(ILinkRequest* request, ns1__LinkRequestData* out);
    int FillReplaceCardRequest(IReplaceRequest* request, ns1__LinkRequestData* out);
    int FillInfoRequestData(IInfoRequest* request, ns1__InfoRequestData* out);
    int FillCardholderRequestData(ICardholderRequest* request, ns1__CardholderRequestData* out);
    int FillIssueDealRequestData(IIssueDealRequest* request, ns1__IssueDealRequestData* out);
    int FillDirectRequestData(IDirectRequest* request, ns1__DirectRequestData* out);
    int FillAuthDealsRequestData(IAuthDealsRequest* request, ns1__AuthDealsRequestData* out);

    // The request's extensions followed by the client's; -1 (logged) when
    // the request has no collection, whose sequence is then sent empty.
    int FillExtensions(ulmarsh::IObjectCollection* extensions, ns1__ExtensionSeq* out);
    ns1__Payment* FillPayment(ulmarsh::IObjectCollection* payment);
    ns1__Cheque* FillCheque(ulmarsh::IObjectCollection* cheque);
    int FillIssuedDeal(IIssuedDeal* deal, ns1__IssuedDeal* out);

    // For the log statements, which write through the client's logger.
    log4cplus::Logger GetLogger() const;

private:
    // A new transaction in the arena as out's transaction, filled from request.
    template <class Out>
    int FillTransactionOf(ulmarsh::Interface* request, Out* out);
    // The identifier into a choice whose alternatives 1..maxType are text
    // slots (the mapped form goes as "hash"); -587 outside 1..maxType.
    template <class Choice>
    int FillClientId(const char* clientId, int clientIdType, int maxType, int& selector, Choice& choice);
    // A sequence of name/value items from a collection of Source entries;
    // NULL for a missing or empty collection.
    template <class Sequence, class Item, class Source>
    Sequence* NameValues(ulmarsh::IObjectCollection* items);
    // -584, logged and set as the client's last error, for a missing part.
    int MissingPart(const char* part);
    char** TextSlot(const char* text);
    LONG64* Number(LONG64 value);
    ns1__AccStatementParams* StatementParams(IAccStatementParams* params);

    CMorvane& m_client;
    CMultyTypeFactory& m_arena;
};

}  // namespace loyalty
