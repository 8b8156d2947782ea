/*
 * Copies the centre's SOAP answers into response objects and turns the centre's status into the
 * client's result, negated: status 5 returns -5, status 0 returns 0. A reader checks the parts it
 * cannot do without, fills the target, and hands the centre's description to the client as its
 * last error. Answers about coupons and refunds contain an authorization answer, which goes
 * through ReadAuthResponse. Objects for list entries are created by the client. An absent optional
 * field generally leaves the target's property as it was, so a reused response object can keep
 * earlier values.
 */
#include "response_reader.h"

#include "_log_client.h"
#include "common/result_codes.h"
#include "common/text_or_empty.h"
#include "acc_statement_item_interface.h"
#include "calc_params_interface.h"
#include "card_info_item_interface.h"
#include "cheque_item_interface.h"
#include "cond_rule_interface.h"
#include "deal_interface.h"
#include "deal_type_interface.h"
#include "disc_rule_interface.h"
#include "event_item_interface.h"
#include "fmt_card_info_item_interface.h"
#include "morvane.h"
#include "multy_type_factory.h"
#include "oper_summary_item_interface.h"
#include "payment_item_interface.h"
#include "product_group_interface.h"
#include "string_collection_interface.h"
#include "string_pair_interface.h"

#include <cstring>
#include <stdexcept>

namespace loyalty {

namespace {

using ulmarsh::SI;

const char* const kNoStatus = "Неверный ответ от ПЦ отсутствует структура status";

// An optional text: no slot, or NULL in it, as the empty text.
using ::TextOrEmpty;
// The using-declaration above is needed because this overload would otherwise hide the global one,
// and the inner call with *slot would find no match.
const char* TextOrEmpty(char** slot)
{
    return slot != nullptr ? TextOrEmpty(*slot) : "";
}

// A missing sequence leaves the target's old contents, while an empty one clears them. A null
// entry is added as an empty text, so positions match the answer, unlike in ReadList, which skips
// such entries.
void ReadStrings(ulmarsh::IStringCollection* target, const ns1__String50Seq* sequence)
{
    if (sequence == nullptr) return;
    SI<ulmarsh::IStringCollection> list(target);
    list->Clear();
    for (int i = 0; i < sequence->__sizeitem; ++i) list->Add(TextOrEmpty(sequence->item[i]));
}

}  // namespace

CResponseReader::CResponseReader(CMorvane& client) : m_client(client) {}

log4cplus::Logger CResponseReader::GetLogger() const
{
    return m_client.GetLogger();
}

// The log gets the exact reason, the client's last error a general text. Callers return the value
// as their own result.
int CResponseReader::Missing(const char* assertText)
{
    QOR_LOG(ulmarsh::LOG_ASSERT, "%s", assertText);
    return m_client.SetError(kErrUnknownSoap, "Неизвестная ошибка SOAP");
}

// Takes the centre's code unnegated and flips the sign for the client. Code 0 is logged as
// information, yet its description still becomes the last error text, with error 0.
void CResponseReader::TakeDescription(int code, const char* description)
{
    QOR_LOG(code == 0 ? ulmarsh::LOG_INF : ulmarsh::LOG_ERR, "%s", description);
    // The description is passed as an argument, not as the format, so a percent sign in the
    // centre's text is printed as it stands.
    m_client.SetError(-code, "%s", description);
}

// Runs code that creates objects and turns a std::runtime_error into -1. Nothing is rolled back:
// what body had already written to the response stays there.
template <class Body>
int CResponseReader::CatchingCreation(Body body)
{
    try {
        body();
        // Success is 0 and failure negative, which is why callers test for < 0.
        return 0;
    } catch (const ulmarsh::CException&) {
        // This handler stands first because the first matching one wins: a ulmarsh::CException has
        // to reach the operation's boundary with its own code instead of becoming -1.
        throw;
    } catch (const std::runtime_error& e) {
        QOR_LOG_ERR("%s", e.what());
        return -1;
    }
}

// Only Item is named by the caller; Sequence and Fill are deduced. No sequence leaves the target
// alone, an empty one clears it. Creation can throw halfway, after the list has been cleared and
// partly filled, so calls are run inside CatchingCreation.
template <class Item, class Sequence, class Fill>
void CResponseReader::ReadList(ulmarsh::IObjectCollection* target, Sequence* sequence, const char* name, Fill fill)
{
    if (sequence == nullptr) return;
    SI<ulmarsh::IObjectCollection> list(target);
    list->Clear();
    for (int i = 0; i < sequence->__sizeitem; ++i) {
        // Null entries are dropped, so the list may be shorter than the sequence: three entries
        // with the second null give two items.
        if (sequence->item[i] == nullptr) continue;
        SI<Item> item = CreateObjectOrThrow<Item>(m_client, name);
        // The item is filled before it joins the list, so an exception from fill leaves no
        // half-filled entry behind.
        fill(*item.Get(), *sequence->item[i]);
        list->Add(item.Get());
    }
}

// Compares whole words with case: "bonus" gives "AuthPoints(Accounting)", while "Bonus" is not
// found and comes back unchanged. In that case the pointer is to the answer's own text, so it is
// valid only as long as the answer; null gives an empty text.
const char* CResponseReader::OperTypeDisplayName(const char* operKind)
{
    static const struct
    {
        const char* kind;
        const char* name;
    } kNames[] = {
        {"payment", "AuthPoints(Payment)"},    {"bonus", "AuthPoints(Accounting)"},
        {"refund_payment", "Refund(Payment)"}, {"refund_bonus", "Refund(Accounting)"},
        {"replacement", "ReplaceCard"},        {"correction", "DirectPoints"},
    };
    for (const auto& entry : kNames) {
        if (std::strcmp(TextOrEmpty(operKind), entry.kind) == 0) return entry.name;
    }
    return TextOrEmpty(operKind);
}

// The status is stored first, then the parts, and the last error is set at the end. If creating a
// part fails, the result is -1, with the status already in the response but the centre's
// description not handed to the client.
int CResponseReader::ReadAuthResponse(ns1__AuthResponseData* answer, IAuthResponse* response)
{
    QOR_TRACE(trace, "Разбор данных SOAP ответа авторизации");
    if (answer == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле response");
    if (answer->status == nullptr) return Missing(kNoStatus);
    SI<IAuthResponse> target(response);
    const int code = answer->status->code;
    target->SetStatus(code);
    if (answer->status->description != nullptr) target->SetStatusDesc(TextOrEmpty(answer->status->description));
    if (CatchingCreation([&] { ReadAuthParts(*answer, *target.Get()); }) < 0) return -1;
    // Without a description the client's last error is not touched, even for a nonzero code; the
    // caller then has just the returned number.
    if (answer->status->description != nullptr) TakeDescription(code, TextOrEmpty(answer->status->description));
    return -code;
}

// Separate from ReadAuthResponse so that one CatchingCreation covers the creation of objects for
// all lists. The answer's status is not consulted here, so parts sent along with a refusal are
// read too.
void CResponseReader::ReadAuthParts(ns1__AuthResponseData& answer, IAuthResponse& response)
{
    // The identifier is a pointer on the wire, so null means not sent and the response keeps its
    // present value.
    if (answer.pcId != nullptr) response.SetTransactionID(*answer.pcId);
    if (answer.chequeMessage != nullptr) response.SetChequeMessage(TextOrEmpty(answer.chequeMessage));
    if (answer.operatorMessage != nullptr) response.SetOperatorMessage(TextOrEmpty(answer.operatorMessage));
    ReadList<ICardInfoItem>(response.GetCardInfo(), answer.cardInfo, "CardInfoItem",
                            [](ICardInfoItem& item, const ns1__CardInfoItem& source) {
                                item.SetName(TextOrEmpty(source.name));
                                item.SetValue(TextOrEmpty(source.value));
                                item.SetType(TextOrEmpty(source.type));
                                item.SetRelation(TextOrEmpty(source.relation));
                            });
    ReadList<IFmtCardInfoItem>(response.GetFmtCardInfo(), answer.fmtCardInfo, "FmtCardInfoItem",
                               [](IFmtCardInfoItem& item, const ns1__FmtCardInfoItem& source) {
                                   item.SetName(TextOrEmpty(source.name));
                                   item.SetValue(TextOrEmpty(source.value));
                               });
    // The limits and the allocated cheque come inside this one element; without it the response's
    // cheque is not even cleared.
    if (const ns1__PointsAllocation* points = answer.pointsAllocation) {
        if (points->maxChequePoints != nullptr) response.SetMaxChequePoints(*points->maxChequePoints);
        if (points->minChequePoints != nullptr) response.SetMinChequePoints(*points->minChequePoints);
        ReadList<IChequeItem>(response.GetCheque(), points->allocCheque, "ChequeItem",
                              [](IChequeItem& item, const ns1__AllocChequeItem& source) {
                                  item.SetProduct(TextOrEmpty(source.product));
                                  item.SetQuantity(source.quantity);
                                  // The amount of a response cheque item holds points from the
                                  // allocation, not a sum of money from the request's cheque.
                                  item.SetAmount(source.pointsAmount);
                              });
    }
    ReadList<IEventItem>(response.GetEventInfo(), answer.eventInfo, "EventItem",
                         [](IEventItem& item, const ns1__EventItem& source) {
                             item.SetCode(TextOrEmpty(source.code));
                             // A missing message leaves the new item's initial value, while a
                             // missing code is written as an empty text.
                             if (source.message != nullptr) item.SetMessage(TextOrEmpty(source.message));
                         });
    // Captures this because the lambda calls ReadList again for the nested summary, which needs
    // the client to create its lines. The inner list is complete before the statement item is
    // added to the outer one.
    ReadList<IAccStatementItem>(response.GetAccStatementInfo(), answer.accStatementInfo, "AccStatementItem",
                                [this](IAccStatementItem& item, const ns1__AccStatementItem& source) {
                                    item.SetTransactionID(source.pcId);
                                    // The operation kind is stored under its display name:
                                    // "replacement" arrives in the response as "ReplaceCard".
                                    item.SetOperType(OperTypeDisplayName(source.operKind));
                                    item.SetOperDesc(TextOrEmpty(source.operDesc));
                                    item.SetPcDateTime(TextOrEmpty(source.pcDateTime));
                                    item.SetDateTime(TextOrEmpty(source.dateTime));
                                    item.SetPartnerName(TextOrEmpty(source.partnerName));
                                    ReadList<IOperSummaryItem>(
                                        item.GetSummary(), source.summary, "OperSummaryItem",
                                        [](IOperSummaryItem& line, const ns1__OperSummaryItem& from) {
                                            line.SetName(TextOrEmpty(from.name));
                                            line.SetRelation(TextOrEmpty(from.relation));
                                            line.SetBefore(from.before);
                                            line.SetAmount(from.amount);
                                            line.SetAmountInc(from.amountInc);
                                            line.SetAmountDec(from.amountDec);
                                            line.SetAfter(from.after);
                                        });
                                });
}

int CResponseReader::ReadTokenResponse(ns1__TokenResponseData* answer, ITokenResponse* response)
{
    QOR_TRACE(trace, "Разбор данных SOAP ответа запроса токена");
    // The centre's token answer without its parts still counts as done, as
    // callers of the token request have always had it.
    if (answer == nullptr) {
        QOR_LOG(ulmarsh::LOG_ASSERT, "Неверный ответ от ПЦ - отсутствует обязательное поле response");
        return 0;
    }
    SI<ITokenResponse> target(response);
    // Written before the status is checked, so an answer without a status still delivers its
    // validity date.
    target->SetValidThrough(TextOrEmpty(answer->validThrough));
    if (answer->status == nullptr) {
        QOR_LOG(ulmarsh::LOG_ASSERT, "%s", kNoStatus);
        return 0;
    }
    const int code = answer->status->code;
    target->SetStatus(code);
    if (answer->status->description != nullptr) {
        target->SetStatusDesc(TextOrEmpty(answer->status->description));
        // Reached just when the centre sent a description; a nonzero code without one is returned
        // but leaves the last error as it was.
        TakeDescription(code, TextOrEmpty(answer->status->description));
    }
    return -code;
}

// May throw, so it is called inside CatchingCreation. A deal without a type keeps the type ID of a
// newly created object.
SI<IDeal> CResponseReader::MakeDeal(const ns1__Deal& source)
{
    SI<IDeal> deal = CreateObjectOrThrow<IDeal>(m_client, "Deal");
    deal->SetID(source.id);
    if (source.typeId != nullptr) deal->SetTypeId(*source.typeId);
    return deal;
}

// Builds the whole group before returning it, so a failure on a classifier means that the rule or
// deal type being built never receives the group.
SI<IProductGroup> CResponseReader::MakeProductGroup(const ns1__ProductGroup& source)
{
    SI<IProductGroup> group = CreateObjectOrThrow<IProductGroup>(m_client, "ProductGroup");
    ReadStrings(group->GetProducts(), source.products);
    ReadStrings(group->GetTemplates(), source.templates);
    ReadList<ulmarsh::IStringPair>(group->GetClassifiers(), source.classifiers, "Classifier",
                                   [](ulmarsh::IStringPair& pair, const ns1__ProductClassifier& from) {
                                       // Name and value are tested separately, so a classifier
                                       // with one of them missing keeps the new pair's initial
                                       // value for that half.
                                       if (from.name != nullptr) pair.SetName(from.name);
                                       if (from.value != nullptr) pair.SetValue(from.value);
                                   });
    return group;
}

// Builds the type from the inside out: groups and calculation parameters are attached to rules,
// rules to the type, and the caller adds the type to its list at the end. An exception at any
// depth drops the type under construction.
SI<IDealType> CResponseReader::MakeDealType(const ns1__DealType& source)
{
    SI<IDealType> type = CreateObjectOrThrow<IDealType>(m_client, "DealType");
    type->SetID(source.id);
    type->SetName(TextOrEmpty(source.name));
    type->SetDesc(TextOrEmpty(source.desc));
    // Decided by the first character, in lower case: "y" and "yes" are true, while "n", "Y", an
    // empty text or no text are false.
    type->SetExclusive(source.exclusive != nullptr && source.exclusive[0] == 'y');
    ReadList<ICondRule>(type->GetCondRules(), source.condRules, "ConditionRule",
                        [this](ICondRule& rule, const ns1__ConditionRule& from) {
                            rule.SetMinQnt(from.minQnt);
                            // The selector is tested before the member, because both alternatives
                            // share storage and the other one's pointer would be misread. The
                            // temporary holding the new group lives to the end of the statement,
                            // hence through the setter call.
                            if (from.__union_ConditionRule == SOAP_UNION__ns1__union_ConditionRule_prodGrp &&
                                from.union_ConditionRule.prodGrp != nullptr)
                                rule.SetProdGrp(MakeProductGroup(*from.union_ConditionRule.prodGrp).Get());
                            if (from.__union_ConditionRule == SOAP_UNION__ns1__union_ConditionRule_prodGrpUse &&
                                from.union_ConditionRule.prodGrpUse != nullptr)
                                rule.SetProdGrpUse(TextOrEmpty(from.union_ConditionRule.prodGrpUse));
                        });
    ReadList<IDiscRule>(type->GetDiscRules(), source.dscRules, "DiscountRule",
                        [this](IDiscRule& rule, const ns1__DiscountRule& from) {
                            // Each bound is optional on its own, so a rule may be open below,
                            // above or on both sides.
                            if (from.lowBoundQnt != nullptr) rule.SetLowBoundQnt(*from.lowBoundQnt);
                            if (from.highBoundQnt != nullptr) rule.SetHighBoundQnt(*from.highBoundQnt);
                            // The same selector rule as for conditions: the group is either given
                            // in full or named by a text, never both.
                            if (from.__union_DiscountRule == SOAP_UNION__ns1__union_DiscountRule_prodGrp &&
                                from.union_DiscountRule.prodGrp != nullptr)
                                rule.SetProdGrp(MakeProductGroup(*from.union_DiscountRule.prodGrp).Get());
                            if (from.__union_DiscountRule == SOAP_UNION__ns1__union_DiscountRule_prodGrpUse &&
                                from.union_DiscountRule.prodGrpUse != nullptr)
                                rule.SetProdGrpUse(TextOrEmpty(from.union_DiscountRule.prodGrpUse));
                            // No calculation parameters means no object is created, and the rule's
                            // own property is left alone. Otherwise the object is filled first and
                            // attached last.
                            if (const ns1__CalculationParams* calc = from.calcParams) {
                                SI<ICalcParams> params = CreateObjectOrThrow<ICalcParams>(m_client, "CalcParams");
                                params->SetFix(calc->fix);
                                if (calc->maxResult != nullptr) params->SetMaxResult(*calc->maxResult);
                                if (calc->minResult != nullptr) params->SetMinResult(*calc->minResult);
                                // The wire value is converted to a 32-bit integer, so a fractional
                                // part, if it has one, is cut off.
                                params->SetPercent(static_cast<std::int32_t>(calc->percent));
                                rule.SetCalcParams(params.Get());
                            }
                        });
    return type;
}

// The three mandatory parts are checked before anything is written, so a failed check leaves the
// response unchanged. An answer without a deal ends here, before its status is looked at.
int CResponseReader::ReadIssueDealResponse(ns1__IssueDealResponseData* answer, IIssueDealResponse* response)
{
    QOR_TRACE(trace, "Разбор данных SOAP ответа выпуска купона");
    if (answer == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле response");
    if (answer->authRes == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле authRes");
    if (answer->deal == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле deal");
    SI<IIssueDealResponse> target(response);
    if (CatchingCreation([&] { target->SetDeal(MakeDeal(*answer->deal).Get()); }) < 0) return -1;
    // Comes last because its value is the method's result: the centre's negated status, or its own
    // error code.
    return ReadAuthResponse(answer->authRes, target->GetAuthResp());
}

// Deals and deal types are optional, the authorization part is not. Both lists are read in one
// guarded step, so a failure in either gives -1 and the authorization part stays unread.
int CResponseReader::ReadInfoDealsResponse(ns1__InfoDealsResponseData* answer, IInfoDealsResponse* response)
{
    QOR_TRACE(trace, "Разбор данных SOAP ответа c информацией по купонам");
    if (answer == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле response");
    if (answer->authRes == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле authRes");
    SI<IInfoDealsResponse> target(response);
    const int made = CatchingCreation([&] {
        ReadList<IDeal>(target->GetDeals(), answer->deals, "Deal", [](IDeal& deal, const ns1__Deal& from) {
            deal.SetID(from.id);
            if (from.typeId != nullptr) deal.SetTypeId(*from.typeId);
        });
        // Leaves just the lambda, which then counts as success, and reading goes on with the
        // authorization part.
        if (answer->dealTypes == nullptr) return;
        SI<ulmarsh::IObjectCollection> types(target->GetDealTypes());
        types->Clear();
        // Written out instead of using ReadList because MakeDealType creates the object itself,
        // whereas ReadList would create one and pass it to be filled. Null entries are skipped in
        // the same way.
        for (int i = 0; i < answer->dealTypes->__sizeitem; ++i) {
            if (answer->dealTypes->item[i] != nullptr) types->Add(MakeDealType(*answer->dealTypes->item[i]).Get());
        }
    });
    if (made < 0) return -1;
    return ReadAuthResponse(answer->authRes, target->GetAuthResp());
}

int CResponseReader::ReadRefundResponse(ns1__RefundResponseData* answer, IRefundResponse* response)
{
    if (answer == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле response");
    if (answer->authRes == nullptr) return Missing("Неверный ответ от ПЦ - отсутствует обязательное поле authRes");
    // Checked here as well as in ReadAuthResponse, because the status is dereferenced again below
    // for the result.
    if (answer->authRes->status == nullptr) return Missing(kNoStatus);
    // The refund response is seen through its authorization interface, so the common fields land
    // in the same object.
    SI<IAuthResponse> auth(response);
    ReadAuthResponse(answer->authRes, auth.Get());
    // Read whatever the status says. Without a payment element the response keeps its present
    // list; with an empty one the list is cleared.
    if (const ns1__Payment* payment = answer->payment) {
        SI<ulmarsh::IObjectCollection> list(response->GetPayment());
        list->Clear();
        for (int i = 0; i < payment->__sizeitem; ++i) {
            if (payment->item[i] == nullptr) continue;
            SI<IPaymentItem> item;
            item.Create("PaymentItem", static_cast<ulmarsh::IObject*>(&m_client));
            item->SetPayMeans(TextOrEmpty(payment->item[i]->payMeans));
            item->SetAmount(payment->item[i]->amount);
            list->Add(item.Get());
        }
    }
    // The result comes from the centre's status itself: code 3 returns -3.
    const ns1__ResponseStatus& status = *answer->authRes->status;
    if (status.description != nullptr) {
        QOR_LOG_ERR("%s", TextOrEmpty(status.description));
        m_client.SetError(-status.code, "%s", TextOrEmpty(status.description));
    }
    return -status.code;
}

// Handles answers that have nothing but a status to read. The description, not the code, chooses
// the log level: with one, the line is an error and the client's last error is set, even for code
// 0; without one, it is information and the last error stays. Prefix "P =", code 3 and description
// "no" log "P = 3 (no)" and return -3.
int CResponseReader::ReadStatus(ns1__ResponseStatus* status, const char* prefix)
{
    if (status == nullptr) return Missing(kNoStatus);
    if (status->description != nullptr) {
        QOR_LOG_ERR("%s %d (%s)", prefix, status->code, TextOrEmpty(status->description));
        m_client.SetError(-status->code, "%s", TextOrEmpty(status->description));
    } else {
        QOR_LOG_INF("%s %d", prefix, status->code);
    }
    return -status->code;
}

// Fills no response object: the outcome of a reversal is the returned code and, if the centre sent
// a description, the client's last error.
int CResponseReader::ReadReverseStatus(ns1__ResponseStatus* status, ulmarsh::Interface*)
{
    return ReadStatus(status, "Reverse response: StatusCode =");
}

}  // namespace loyalty
