/*
 * Fills gSOAP request structures with values copied from the request objects. A method for a whole
 * request first runs FillTransactionOf and stops on a nonzero result, then checks the parts it
 * needs and adds its own fields. Memory comes from the arena, while the client supplies defaults,
 * the card mapper, extra extensions and the place for the last error. Optional wire fields are
 * pointers, and one with nothing to send is left as Create made it. Card identifiers, in the
 * transaction as well as in link and replace requests, go through FillClientId.
 */
#include "request_builder.h"

#include "_log_client.h"
#include "common/result_codes.h"
#include "card_mapper_interface.h"
#include "cheque_item_interface.h"
#include "extension_interface.h"
#include "morvane.h"
#include "payment_item_interface.h"
#include "string_pair_interface.h"
#include "transaction_interface.h"

#include <cstdio>

namespace loyalty {

namespace {

using ulmarsh::SI;

// The choice's alternatives by client-identifier type 1..9; each is one text
// slot, the union of a link request stops at 7 ("wyrdata").
template <class Choice>
char** Choice::*const* ChoiceSlots();

// The order of the entries is the numbering of the identifier types: type 4 reads slots[3], which
// is barCode. Reordering them would send a card under the wrong element without any error.
template <>
char** _ns1__union_TransactionData::*const* ChoiceSlots<_ns1__union_TransactionData>()
{
    using U = _ns1__union_TransactionData;
    // Static because the caller gets a pointer to the array, which must outlive the call.
    static char** U::*const slots[] = {&U::track1, &U::track2,  &U::track3,     &U::barCode, &U::pan,
                                       &U::hash,   &U::wyrdata, &U::cardholder, &U::phone};
    return slots;
}

// Seven entries against nine for a transaction, so an index taken from type 8 or 9 would run past
// the end. FillClientId prevents that by checking the type against kLinkTypes first.
template <>
char** _ns1__union_LinkRequestData::*const* ChoiceSlots<_ns1__union_LinkRequestData>()
{
    using U = _ns1__union_LinkRequestData;
    static char** U::*const slots[] = {&U::track1, &U::track2, &U::track3, &U::barCode, &U::pan, &U::hash, &U::wyrdata};
    return slots;
}

// Has to agree with the place of hash in both tables (slots[5]), since a mapped card is stored
// through this number.
constexpr int kHashType = 6;
// Equals the number of entries in the transaction table; raising it without adding a slot would
// let FillClientId index past the array.
constexpr int kTransactionTypes = 9;
// The second identifier of link and replace requests: the wire form has no
// cardholder (8) or phone (9) alternative and would drop them silently.
constexpr int kLinkTypes = 7;
// Largest 32-bit int, compared with a cheque item's position in FillCheque. An item holding it is
// sent without a position, so 0 remains a real position.
constexpr int kPositionNeverSet = 2147483647;

// Both words are passed in because the wire flags differ: an extension's critical flag is "y" or
// "n", the cardholder flags are "1" or "0".
const char* YesNo(bool value, const char* yes, const char* no)
{
    return value ? yes : no;
}

}  // namespace

// Client and arena are kept by reference, so both must outlive the builder, and the arena also has
// to outlive the structures filled from it.
CRequestBuilder::CRequestBuilder(CMorvane& client, CMultyTypeFactory& arena) : m_client(client), m_arena(arena) {}

log4cplus::Logger CRequestBuilder::GetLogger() const
{
    return m_client.GetLogger();
}

// Two levels, because gSOAP marks an optional or alternative text by a pointer to its char
// pointer: a null slot means no element, while a slot with an empty text is still an element.
// Callers therefore test for empty text before the call wherever it should be omitted.
char** CRequestBuilder::TextSlot(const char* text)
{
    char** slot = m_arena.Create<char*>(1);
    *slot = m_arena.CopyString(text);
    return slot;
}

// The same scheme for numbers: a zero passed here is still sent, so a caller that wants zero
// omitted has to test for it, as FillDirectRequestData does for the promo ID.
LONG64* CRequestBuilder::Number(LONG64 value)
{
    LONG64* number = m_arena.Create<LONG64>(1);
    *number = value;
    return number;
}

// The log names the missing part, while the client's last error gets the general text. Callers
// return the result directly, which ends the filling at that point.
int CRequestBuilder::MissingPart(const char* part)
{
    QOR_LOG(ulmarsh::LOG_ASSERT, "Внутренняя программная ошибка (в запросе отсутствует %s)", part);
    return m_client.SetError(kErrInvalidRequest, "Внутренняя программная ошибка");
}

// Accepts any request object and asks it for its transaction interface. The identifier comes last,
// so a bad identifier type is reported after the other fields are filled.
int CRequestBuilder::FillTransactionData(ulmarsh::Interface* request, ns1__TransactionData* out)
{
    QOR_TRACE(trace, "Заполнение SOAP структуры транзакции");
    SI<ITransaction> transaction(request);
    if (transaction.Get() == nullptr) {
        QOR_LOG(ulmarsh::LOG_ASSERT, "неверный тип объекта");
        return -1;
    }
    out->extensions = m_arena.Create<ns1__ExtensionSeq>(1);
    // The result is not passed on: a request without an extension collection is logged and still
    // goes out.
    FillExtensions(transaction->GetExtensions(), out->extensions);
    out->id = m_arena.CopyString(transaction->GetID());
    const char* location = transaction->GetLocation();
    // An empty text means "use the client's setting". The first character is read directly, so the
    // getter must not return null; the same holds for the terminal below.
    out->location = m_arena.CopyString(*location != '\0' ? location : m_client.GetLocation());
    const long long partnerId = transaction->GetPartnerID();
    // Zero plays the part of the empty text here: a request with partner 0 takes the client's
    // partner, one with 25 keeps 25.
    out->partnerId = partnerId != 0 ? partnerId : m_client.GetPartnerID();
    out->dateTime = m_arena.CopyString(transaction->GetDateTime());
    const char* terminal = transaction->GetTerminal();
    out->terminal = m_arena.CopyString(*terminal != '\0' ? terminal : m_client.GetTerminal());
    return FillClientId(transaction->GetClientID(), transaction->GetClientIDType(), kTransactionTypes,
                        out->__union_TransactionData, out->union_TransactionData);
}

// A template because the request structures share no base type, just a member named transaction.
// That member is attached before it is filled, so it is set even when filling fails.
template <class Out>
int CRequestBuilder::FillTransactionOf(ulmarsh::Interface* request, Out* out)
{
    out->transaction = m_arena.Create<ns1__TransactionData>(1);
    return FillTransactionData(request, out->transaction);
}

// The mapper is asked before the type is checked, so a type above maxType can still go out as a
// hash. For a link identifier of type 9, a successful mapping gives selector 6 and the hash slot;
// without one, 9 > 7 ends in kErrUnknownCardType and neither selector nor choice is touched.
template <class Choice>
int CRequestBuilder::FillClientId(const char* clientId, int clientIdType, int maxType, int& selector, Choice& choice)
{
    if (ICardMapper* mapper = m_client.CardMapper()) {
        char mapped[128] = {};
        if (mapper->Map(clientId, clientIdType, mapped)) {
            selector = kHashType;
            // The buffer is local to this block, so the text has to be copied into the arena
            // before it goes out of scope.
            choice.*ChoiceSlots<Choice>()[kHashType - 1] = TextSlot(mapped);
            return 0;
        }
    }
    if (clientIdType < 1 || clientIdType > maxType) {
        QOR_LOG_ERR("Неверный тип идентификатора клиента");
        return kErrUnknownCardType;
    }
    // Selector and slot are set together from one number: the selector tells the serializer which
    // union member is valid, and a mismatch would make it read the wrong one.
    selector = clientIdType;
    choice.*ChoiceSlots<Choice>()[clientIdType - 1] = TextSlot(clientId);
    return 0;
}

// Works in two passes, because the pointer array is allocated once at its final size: first both
// collections are counted, then their entries are copied. With two request extensions and one of
// the client's, count is 3 and the client's lands at index 2.
int CRequestBuilder::FillExtensions(ulmarsh::IObjectCollection* extensions, ns1__ExtensionSeq* out)
{
    if (extensions == nullptr) {
        QOR_LOG(ulmarsh::LOG_ASSERT, "неверный тип объекта");
        return -1;
    }
    ulmarsh::IObjectCollection* sources[] = {extensions, m_client.GetExtensions()};
    int count = 0;
    // The client may have no collection, which counts as 0 here and is skipped by the loop
    // condition below.
    for (ulmarsh::IObjectCollection* source : sources) count += source != nullptr ? source->GetCount() : 0;
    out->__sizeitem = count;
    out->item = m_arena.Create<ns1__Extension*>(count);
    // Runs on across both collections while i restarts for the second, so the client's entries
    // follow the request's instead of overwriting them.
    int index = 0;
    for (ulmarsh::IObjectCollection* source : sources) {
        for (int i = 0; source != nullptr && i < source->GetCount(); ++i) {
            SI<IExtension> extension(source->GetAt(i));
            ns1__Extension* item = m_arena.Create<ns1__Extension>(1);
            item->type = m_arena.CopyString(extension->GetType());
            item->critical = m_arena.CopyString(YesNo(extension->GetCritical(), "y", "n"));
            SI<ulmarsh::IObjectCollection> params(extension->GetParams());
            item->params = m_arena.Create<ns1__ExtParamSeq>(1);
            item->params->__sizeitem = params->GetCount();
            item->params->item = m_arena.Create<ns1__ExtParam*>(params->GetCount());
            for (int p = 0; p < params->GetCount(); ++p) {
                SI<ulmarsh::IStringPair> pair(params->GetAt(p));
                ns1__ExtParam* param = m_arena.Create<ns1__ExtParam>(1);
                param->name = m_arena.CopyString(pair->GetName());
                param->value = m_arena.CopyString(pair->GetValue());
                item->params->item[p] = param;
            }
            out->item[index++] = item;
        }
    }
    return 0;
}

// The size is read once into __sizeitem, which then bounds both the array and the loop. An empty
// collection still gives a payment element, with no items.
ns1__Payment* CRequestBuilder::FillPayment(ulmarsh::IObjectCollection* payment)
{
    SI<ulmarsh::IObjectCollection> items(payment);
    ns1__Payment* out = m_arena.Create<ns1__Payment>(1);
    out->__sizeitem = items->GetCount();
    out->item = m_arena.Create<ns1__PaymentItem*>(out->__sizeitem);
    for (int i = 0; i < out->__sizeitem; ++i) {
        SI<IPaymentItem> source(items->GetAt(i));
        ns1__PaymentItem* item = m_arena.Create<ns1__PaymentItem>(1);
        // The centre knows a pay means by its first letter alone.
        const char firstLetter[2] = {source->GetPayMeans()[0], '\0'};
        // The two-character array lives on the stack of this iteration, so it must be copied.
        // "cash" becomes "c", and an empty pay means stays an empty text.
        item->payMeans = m_arena.CopyString(firstLetter);
        item->amount = source->GetAmount();
        out->item[i] = item;
    }
    return out;
}

// Copies items in order, so item i of the wire cheque is entry i of the collection. Position and
// attributes are optional per item; the other fields are always written.
ns1__Cheque* CRequestBuilder::FillCheque(ulmarsh::IObjectCollection* cheque)
{
    SI<ulmarsh::IObjectCollection> items(cheque);
    ns1__Cheque* out = m_arena.Create<ns1__Cheque>(1);
    out->__sizeitem = items->GetCount();
    out->item = m_arena.Create<ns1__ChequeItem*>(out->__sizeitem);
    for (int i = 0; i < out->__sizeitem; ++i) {
        SI<IChequeItem> source(items->GetAt(i));
        ns1__ChequeItem* item = m_arena.Create<ns1__ChequeItem>(1);
        item->product = m_arena.CopyString(source->GetProduct());
        // The value is narrowed to float, which keeps about seven significant digits.
        item->quantity = static_cast<float>(source->GetQuantity());
        item->amount = source->GetAmount();
        if (source->GetPosition() != kPositionNeverSet) {
            item->position = m_arena.Create<ULONG64>(1);
            *item->position = static_cast<ULONG64>(source->GetPosition());
        }
        SI<ulmarsh::IObjectCollection> attributes(source->GetChequeItemAttr());
        // No attributes means no element at all, unlike the cheque and payment sequences, which
        // are sent even when empty.
        if (attributes.Get() != nullptr && attributes->GetCount() > 0) {
            item->attributes = m_arena.Create<ns1__ChequeItemAttrSeq>(1);
            item->attributes->__sizeitem = attributes->GetCount();
            item->attributes->item = m_arena.Create<ns1__ChequeItemAttr*>(attributes->GetCount());
            for (int a = 0; a < attributes->GetCount(); ++a) {
                SI<IChequeItemAttr> attribute(attributes->GetAt(a));
                ns1__ChequeItemAttr* attr = m_arena.Create<ns1__ChequeItemAttr>(1);
                attr->name = m_arena.CopyString(attribute->GetName());
                attr->value = TextSlot(attribute->GetValue());
                item->attributes->item[a] = attr;
            }
        }
        out->item[i] = item;
    }
    return out;
}

// The cheque is tested before its conversion in FillCheque, so its absence ends as a logged error
// code rather than an exception.
int CRequestBuilder::FillAuthRequestData(IAuthRequest* request, ns1__AuthRequestData* out)
{
    QOR_TRACE(trace, "Подготовка запроса авторизации");
    if (const int result = FillTransactionOf(request, out)) return result;
    if (request->GetCheque() == nullptr) return MissingPart("Cheque");
    out->amount = request->GetAmount();
    out->currency = m_arena.CopyString(request->GetCurrency());
    out->cheque = FillCheque(request->GetCheque());
    out->payment = FillPayment(request->GetPayment());
    SI<IAuthentication> authentication(request->GetAuthentication());
    // The purchase ID decides whether the element exists. A token without a purchase ID is
    // therefore not sent, and a purchase ID without a token goes alone.
    if (authentication.Get() != nullptr && *authentication->GetPurchaseId() != '\0') {
        out->authentication = m_arena.Create<ns1__Authentication>(1);
        out->authentication->purchaseId = m_arena.CopyString(authentication->GetPurchaseId());
        if (*authentication->GetToken() != '\0') out->authentication->token = TextSlot(authentication->GetToken());
    }
    return 0;
}

// Sends the refund's own amount, cheque and payment together with the reference to the original
// operation.
int CRequestBuilder::FillRefundRequestData(IRefundRequest* request, ns1__RefundRequestData* out)
{
    QOR_TRACE(trace, "Подготовка запроса для возврата");
    if (const int result = FillTransactionOf(request, out)) return result;
    if (request->GetCheque() == nullptr) return MissingPart("Cheque");
    // The same object seen through its authorization interface, which gives the amount, currency,
    // payment and cheque.
    SI<IAuthRequest> purchase(request);
    out->amount = purchase->GetAmount();
    out->currency = m_arena.CopyString(purchase->GetCurrency());
    out->origId = m_arena.CopyString(request->GetOrigID());
    // The original location, partner and terminal are sent even when empty or 0; the client's
    // settings do not replace them as they do in the transaction part.
    out->origLocation = TextSlot(request->GetOrigLocation());
    out->origPartnerId = Number(request->GetOrigPartnerID());
    out->origTerminal = TextSlot(request->GetOrigTerminal());
    out->payment = FillPayment(purchase->GetPayment());
    out->cheque = FillCheque(purchase->GetCheque());
    return 0;
}

// Carries two identifiers with different limits: types 1 to 9 for the card in the transaction, 1
// to 7 for the linked one. The mapper, if there is one, is tried on both.
int CRequestBuilder::FillLinkCardRequest(ILinkRequest* request, ns1__LinkRequestData* out)
{
    if (const int result = FillTransactionOf(request, out)) return result;
    return FillClientId(request->GetLinkID(), request->GetLinkIDType(), kLinkTypes, out->__union_LinkRequestData,
                        out->union_LinkRequestData);
}

// Shares the link request's wire structure, with the old card in the place of the link identifier
// and the new card in the transaction.
int CRequestBuilder::FillReplaceCardRequest(IReplaceRequest* request, ns1__LinkRequestData* out)
{
    if (const int result = FillTransactionOf(request, out)) return result;
    return FillClientId(request->GetOldClientID(), request->GetOldClientIDType(), kLinkTypes,
                        out->__union_LinkRequestData, out->union_LinkRequestData);
}

// The limit is sent even when it is 0. The argument is dereferenced at once, so callers check it
// for null first.
ns1__AccStatementParams* CRequestBuilder::StatementParams(IAccStatementParams* params)
{
    ns1__AccStatementParams* out = m_arena.Create<ns1__AccStatementParams>(1);
    out->countLimit = Number(params->GetCountLimit());
    return out;
}

// Both required parts are checked before the cheque is built. Statement parameters are required
// just when a statement is asked for.
int CRequestBuilder::FillInfoRequestData(IInfoRequest* request, ns1__InfoRequestData* out)
{
    QOR_TRACE(trace, "Подготовка запроса информации по карте");
    if (const int result = FillTransactionOf(request, out)) return result;
    if (request->GetCheque() == nullptr) return MissingPart("Cheque");
    const bool statement = request->GetGetAccStatement() != 0;
    if (statement && request->GetAccStatementParams() == nullptr) return MissingPart("AccStatementParams");
    out->cheque = FillCheque(request->GetCheque());
    // Without a statement the flag is left out altogether, whereas the cardholder request sends an
    // explicit "0".
    if (statement) {
        out->getAccStatement = TextSlot("1");
        out->accStatementParams = StatementParams(request->GetAccStatementParams());
    }
    if (*request->GetCurrency() != '\0') out->currency = TextSlot(request->GetCurrency());
    return 0;
}

// Sequence and Item are the wire types, Source the interface each entry is converted to. Null for
// "nothing to send" lets the caller leave its union alone.
template <class Sequence, class Item, class Source>
Sequence* CRequestBuilder::NameValues(ulmarsh::IObjectCollection* items)
{
    if (items == nullptr || items->GetCount() == 0) return nullptr;
    auto* sequence = m_arena.Create<Sequence>(1);
    sequence->__sizeitem = items->GetCount();
    sequence->item = m_arena.Create<Item*>(sequence->__sizeitem);
    for (int i = 0; i < sequence->__sizeitem; ++i) {
        SI<Source> source(items->GetAt(i));
        sequence->item[i] = m_arena.Create<Item>(1);
        sequence->item[i]->name = m_arena.CopyString(source->GetName());
        sequence->item[i]->value = m_arena.CopyString(source->GetValue());
    }
    return sequence;
}

// Cardholder info and form options share one union, so one of them at most is sent. With two info
// entries and one option, the selector is set to cardholderInfo and then overwritten by
// formOptions; with both empty, neither selector nor union is written.
int CRequestBuilder::FillCardholderRequestData(ICardholderRequest* request, ns1__CardholderRequestData* out)
{
    if (const int result = FillTransactionOf(request, out)) return result;
    const bool statement = request->GetGetAccStatement() != 0;
    if (statement && request->GetAccStatementParams() == nullptr) return MissingPart("AccStatementParams");
    // Form options are decided last: with both lists filled they win.
    if (auto* info = NameValues<ns1__CardholderInfoSeq, ns1__CardholderInfoItem, ICardholderInfoItem>(
            request->GetCardholderInfo())) {
        out->__union_CardholderRequestData = SOAP_UNION__ns1__union_CardholderRequestData_cardholderInfo;
        out->union_CardholderRequestData.cardholderInfo = info;
    }
    if (auto* options =
            NameValues<ns1__FormOptionsSeq, ns1__FormOptionsItem, IFormOptionsItem>(request->GetFormOptions())) {
        out->__union_CardholderRequestData = SOAP_UNION__ns1__union_CardholderRequestData_formOptions;
        out->union_CardholderRequestData.formOptions = options;
    }
    out->getAccStatement = TextSlot(YesNo(statement, "1", "0"));
    if (statement) out->accStatementParams = StatementParams(request->GetAccStatementParams());
    out->getCardholder = TextSlot(YesNo(request->GetGetCardholder() != 0, "1", "0"));
    return 0;
}

// The deal is attached to the request before FillIssuedDeal writes its fields.
int CRequestBuilder::FillIssueDealRequestData(IIssueDealRequest* request, ns1__IssueDealRequestData* out)
{
    if (const int result = FillTransactionOf(request, out)) return result;
    if (request->GetDeal() == nullptr) return MissingPart("Deal");
    out->deal = m_arena.Create<ns1__IssuedDeal>(1);
    return FillIssuedDeal(request->GetDeal(), out->deal);
}

int CRequestBuilder::FillIssuedDeal(IIssuedDeal* deal, ns1__IssuedDeal* out)
{
    long long typeId = 0;
    // Reads the leading number of a text: "42" and "42x" give 42, while "x" or an empty text gives
    // 0 because nothing was converted.
    if (std::sscanf(deal->GetTypeId(), "%lld", &typeId) != 1) typeId = 0;
    out->typeId = typeId;
    // An empty date is left out rather than sent as an empty element; the end date is treated
    // alike.
    if (*deal->GetStartDate() != '\0') out->startDate = TextSlot(deal->GetStartDate());
    if (*deal->GetEndDate() != '\0') out->endDate = TextSlot(deal->GetEndDate());
    return 0;
}

int CRequestBuilder::FillDirectRequestData(IDirectRequest* request, ns1__DirectRequestData* out)
{
    if (const int result = FillTransactionOf(request, out)) return result;
    out->amount = request->GetAmount();
    // Promo ID 0 stands for none and is omitted; the amount is sent even when 0.
    if (request->GetPromoID() != 0) out->promoId = Number(request->GetPromoID());
    return 0;
}

// The sequence is created even for an empty collection, then with size 0. A deal goes out by its
// ID alone.
int CRequestBuilder::FillAuthDealsRequestData(IAuthDealsRequest* request, ns1__AuthDealsRequestData* out)
{
    if (const int result = FillTransactionOf(request, out)) return result;
    SI<ulmarsh::IObjectCollection> deals(request->GetDeals());
    out->deals = m_arena.Create<ns1__DealSeq>(1);
    out->deals->__sizeitem = deals->GetCount();
    out->deals->item = m_arena.Create<ns1__Deal*>(deals->GetCount());
    for (int i = 0; i < deals->GetCount(); ++i) {
        SI<IDeal> source(deals->GetAt(i));
        out->deals->item[i] = m_arena.Create<ns1__Deal>(1);
        out->deals->item[i]->id = source->GetID();
    }
    return 0;
}

}  // namespace loyalty
