// gSOAP interface header of the processing centre's loyalty service
// "urn:riridovo_points". soapcpp2 turns it into the message classes, their
// serializers and the client proxy at build time; nothing it produces is
// committed or edited.
//
// Member forms used throughout:
//   char* x nullptr 1;   required text, written as xsi:nil when null
//   char* x 0;           optional text, left out when null
//   char** x 0;          optional text held through a pointer, left out when null
//   _XML x 0;            literal XML sent unchanged, an empty element when null
//   LONG64 / float / int required plain value, always written
//   LONG64* x 0;         optional number, left out when null
//   T* x nullptr 1;      required object, written as xsi:nil when null
//   T* x 0;              optional object, left out when null
//   $int __sizeitem + T** item   counted "item" array with its bounds
//   $int __union_T + union       choice with its discriminator (0 = none);
//                                the occurrence on the discriminator states
//                                the schema, but soapcpp2 2.8.124 checks no
//                                choice's occurrence, even in strict mode
// Every schema class ends with the context back-pointer `soap`.

//gsoap ns1 service name:      DORVOLoyaltyPCPoints_USCORESoapBinding
//gsoap ns1 service style:     document
//gsoap ns1 service encoding:  literal
//gsoap ns1 service namespace: urn:riridovo_points
//gsoap ns1 service port:      http://localhost:4101/axis/services/DORVOLoyaltyPCPoints_SoapPort
//gsoap ns1 schema namespace:  urn:riridovo_points
//gsoap ns1 schema elementForm: unqualified
//gsoap ns1 schema attributeForm: unqualified

// ---------------------------------------------------------------- statuses

class ns1__ResponseStatus
{ public:
    int                                  code                           1;
    // Two pointers deep, so a reader checks the outer one before following it to the text.
    // CResponseReader::ReadStatus picks its log level by the presence of this element, not by the
    // code.
    char**                               description                    0;
    // The runtime sets this to the context that created the object and does not serialize it.
    // Objects and strings read from an answer belong to that context, so copy what is needed
    // before soap_destroy and soap_end release them.
    struct soap                         *soap;
};

// ------------------------------------------------------------ card details

class ns1__CardInfoItem
{ public:
    char*                                name                   nullptr 1;
    // A null here is written as xsi:nil, while "" is written as an element with empty text. A
    // reader must still expect null in a required text, because a nil element satisfies the
    // occurrence of 1.
    char*                                value                  nullptr 1;
    char*                                type                   nullptr 1;
    char*                                relation               nullptr 1;
    struct soap                         *soap;
};

// The pattern of the sequences below: __sizeitem counts the entries and item points to an array of
// that many pointers. Set both together, since the runtime writes as many entries as the count
// says and does not stop at a null. With three entries __sizeitem is 3 and item[0] to item[2] must
// be filled.
class ns1__CardInfo
{ public:
    $int                                 __sizeitem                     1;
    ns1__CardInfoItem*                  *item;
    struct soap                         *soap;
};

class ns1__FmtCardInfoItem
{ public:
    char*                                name                   nullptr 1;
    char*                                value                  nullptr 1;
    struct soap                         *soap;
};

class ns1__FmtCardInfo
{ public:
    $int                                 __sizeitem                     1;
    ns1__FmtCardInfoItem*               *item;
    struct soap                         *soap;
};

class ns1__CardholderInfoItem
{ public:
    char*                                name                   nullptr 1;
    char*                                value                  nullptr 1;
    struct soap                         *soap;
};

class ns1__CardholderInfoSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__CardholderInfoItem*            *item;
    struct soap                         *soap;
};

class ns1__FormOptionsItem
{ public:
    char*                                name                   nullptr 1;
    char*                                value                  nullptr 1;
    struct soap                         *soap;
};

class ns1__FormOptionsSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__FormOptionsItem*               *item;
    struct soap                         *soap;
};

// ------------------------------------------- account statement and events

class ns1__OperSummaryItem
{ public:
    char*                                name                   nullptr 1;
    char*                                relation               nullptr 1;
    LONG64                               before                         1;
    LONG64                               amount                         1;
    LONG64                               amountInc                      1;
    LONG64                               amountDec                      1;
    LONG64                               after                          1;
    struct soap                         *soap;
};

class ns1__OperSummarySeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__OperSummaryItem*               *item;
    struct soap                         *soap;
};

// One statement line with its own nested list, so a full statement is a list of lists:
// ns1__AccStatementSeq, this item, then ns1__OperSummarySeq. summary can be null through xsi:nil
// and must be checked before its count is read.
class ns1__AccStatementItem
{ public:
    LONG64                               pcId                           1;
    // Kept as text instead of an enumeration, so a kind this schema does not know still parses.
    // CResponseReader::OperTypeDisplayName maps it to a display name.
    char*                                operKind               nullptr 1;
    char*                                operDesc               nullptr 1;
    // Both times are char*, not a date type, so the runtime passes the text through without
    // parsing it. A malformed date is not caught while the answer is read and has to be handled
    // where the text is used.
    char*                                pcDateTime             nullptr 1;
    char*                                dateTime               nullptr 1;
    char*                                partnerName            nullptr 1;
    ns1__OperSummarySeq*                 summary                nullptr 1;
    struct soap                         *soap;
};

class ns1__AccStatementSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__AccStatementItem*              *item;
    struct soap                         *soap;
};

class ns1__EventItem
{ public:
    char*                                code                   nullptr 1;
    char**                               message                        0;
    struct soap                         *soap;
};

class ns1__EventSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__EventItem*                     *item;
    struct soap                         *soap;
};

class ns1__AccStatementParams
{ public:
    LONG64*                              countLimit                     0;
    struct soap                         *soap;
};

// ---------------------------------------------------------------- extensions

class ns1__ExtParam
{ public:
    char*                                name                   nullptr 1;
    char*                                value                  nullptr 1;
    struct soap                         *soap;
};

class ns1__ExtParamSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__ExtParam*                      *item;
    struct soap                         *soap;
};

class ns1__Extension
{ public:
    char*                                type                   nullptr 1;
    char*                                critical               nullptr 1;  // "y" or "n"
    ns1__ExtParamSeq*                    params                         0;
    struct soap                         *soap;
};

class ns1__ExtensionSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__Extension*                     *item;
    struct soap                         *soap;
};

class ns1__Authentication
{ public:
    char*                                purchaseId             nullptr 1;
    char**                               token                          0;
    struct soap                         *soap;
};

// ------------------------------------------------------------ transactions

// The client identifier: its discriminator is the client-identifier type
// code (1 track1 .. 9 phone).
class ns1__TransactionData
{ public:
    char*                                id                     nullptr 1;
    char*                                terminal               nullptr 1;
    char*                                location               nullptr 1;
    LONG64                               partnerId                      1;
    // soapcpp2 numbers the members of a choice from 1 in declaration order. Set this and the
    // matching pointer together: for a pan the value is 5 and union_TransactionData.pan is filled.
    // With another number the runtime would take the same storage for a different member and write
    // the wrong element name.
    $int                                 __union_TransactionData        1;
    union _ns1__union_TransactionData
    {
        // The order is part of the contract, because the client-identifier type codes are these
        // positions. A new member ahead of hash, for example, would turn hash from 6 into 7.
        char**                           track1;
        char**                           track2;
        char**                           track3;
        char**                           barCode;
        char**                           pan;
        char**                           hash;
        char**                           wyrdata;
        char**                           cardholder;
        char**                           phone;
    }                                    union_TransactionData;
    char*                                dateTime               nullptr 1;
    ns1__ExtensionSeq*                   extensions                     0;
    struct soap                         *soap;
};

// Two cards in one request: the transaction's own identifier and the choice of this object. The
// choice covers codes 1 to 7 in the same order as ns1__TransactionData, so a hash is 6 in both.
// Codes 8 and 9, cardholder and phone, have no member here and cannot be sent for the second card.
class ns1__LinkRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    $int                                 __union_LinkRequestData        1;
    union _ns1__union_LinkRequestData
    {
        char**                           track1;
        char**                           track2;
        char**                           track3;
        char**                           barCode;
        char**                           pan;
        char**                           hash;
        char**                           wyrdata;
    }                                    union_LinkRequestData;
    struct soap                         *soap;
};

// ------------------------------------------------------ cheque and payment

class ns1__PaymentItem
{ public:
    char*                                payMeans               nullptr 1;
    LONG64                               amount                         1;
    struct soap                         *soap;
};

// Used in both directions, in authorisation and refund requests and in ns1__RefundResponseData. It
// is optional in all three places, so test the pointer before the count.
class ns1__Payment
{ public:
    $int                                 __sizeitem                     1;
    ns1__PaymentItem*                   *item;
    struct soap                         *soap;
};

class ns1__ChequeItemAttr
{ public:
    char*                                name                   nullptr 1;
    char**                               value                          0;
    struct soap                         *soap;
};

class ns1__ChequeItemAttrSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__ChequeItemAttr*                *item;
    struct soap                         *soap;
};

class ns1__ChequeItem
{ public:
    char*                                product                nullptr 1;
    // Single precision holds about seven significant decimal digits: 16777217 would be stored as
    // 16777216. Compare quantities with a tolerance, and keep sums in the LONG64 members.
    float                                quantity                       1;
    LONG64                               amount                         1;
    ULONG64*                             position                       0;
    ns1__ChequeItemAttrSeq*              attributes                     0;
    struct soap                         *soap;
};

class ns1__Cheque
{ public:
    $int                                 __sizeitem                     1;
    ns1__ChequeItem*                    *item;
    struct soap                         *soap;
};

class ns1__AllocChequeItem
{ public:
    char*                                product                nullptr 1;
    float                                quantity                       1;
    LONG64                               pointsAmount                   1;
    struct soap                         *soap;
};

class ns1__AllocCheque
{ public:
    $int                                 __sizeitem                     1;
    ns1__AllocChequeItem*               *item;
    struct soap                         *soap;
};

// The three parts are independently optional. The two limits are pointers, so a minimum of 0 can
// be told from one that was not given, and the breakdown by line may be absent while the limits
// are there.
class ns1__PointsAllocation
{ public:
    LONG64*                              minChequePoints                0;
    LONG64*                              maxChequePoints                0;
    ns1__AllocCheque*                    allocCheque                    0;
    struct soap                         *soap;
};

// ---------------------------------------------------------------- requests

class ns1__AuthRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    LONG64                               amount                         1;
    char*                                currency               nullptr 1;
    ns1__Payment*                        payment                        0;
    // Members are written in declaration order, which is the element order of the schema sequence.
    // Keep payment, cheque and authentication in this order, since a strict receiver may reject
    // another one.
    ns1__Cheque*                         cheque                         0;
    ns1__Authentication*                 authentication                 0;
    struct soap                         *soap;
};

class ns1__DirectRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    LONG64                               amount                         1;
    LONG64*                              promoId                        0;
    struct soap                         *soap;
};

// The flags are texts on the wire ("1" asks for the item), not booleans.
class ns1__InfoRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    ns1__Cheque*                         cheque                         0;
    // The outer pointer decides whether the element is written, and the inner one supplies the
    // text. To ask for the item, point this at a char* that holds "1"; null leaves the question
    // out.
    char**                               getCardholder                  0;
    char**                               getAccStatement                0;
    ns1__AccStatementParams*             accStatementParams             0;
    char**                               getPreCalcBns                  0;
    char**                               currency                       0;
    struct soap                         *soap;
};

// The choice carries either cardholder data or form options, not both, and the text flags ask for
// parts of the answer in the same call. cardholderInfo is 1 and formOptions is 2; union members
// share storage, so filling the second overwrites the pointer to the first.
class ns1__CardholderRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    $int                                 __union_CardholderRequestData  1;
    union _ns1__union_CardholderRequestData
    {
        ns1__CardholderInfoSeq*          cardholderInfo;
        ns1__FormOptionsSeq*             formOptions;
    }                                    union_CardholderRequestData;
    char**                               getCardholder                  0;
    char**                               getAccStatement                0;
    ns1__AccStatementParams*             accStatementParams             0;
    struct soap                         *soap;
};

class ns1__PreCalculatedBns
{ public:
    LONG64                               Active                         1;
    LONG64                               Inactive                       1;
    struct soap                         *soap;
};

// Ten operations return this directly, while refund, issueDeal and getInfoDeals embed it as
// authRes, so a change here reaches thirteen answers. Only status is required, and an answer may
// consist of it alone, so test the other pointers before use.
class ns1__AuthResponseData
{ public:
    ns1__ResponseStatus*                 status                 nullptr 1;
    // A pointer, to tell an absent id from 0. Since CResponseReader skips absent elements, a
    // response object that is reused without clearing keeps the id of the earlier answer.
    LONG64*                              pcId                           0;
    ns1__CardInfo*                       cardInfo                       0;
    ns1__FmtCardInfo*                    fmtCardInfo                    0;
    char**                               chequeMessage                  0;
    char**                               operatorMessage                0;
    ns1__PointsAllocation*               pointsAllocation               0;
    ns1__CardholderInfoSeq*              cardholderInfo                 0;
    ns1__AccStatementSeq*                accStatementInfo               0;
    ns1__EventSeq*                       eventInfo                      0;
    ns1__PreCalculatedBns*               preCalculatedBns               0;
    struct soap                         *soap;
};

// Describes two operations: transaction is the refund itself, and the orig members point to the
// one it refers to. origId is required; the terminal, location and partner of that operation may
// be left out.
class ns1__RefundRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    // payment stands before amount here, but after currency in ns1__AuthRequestData. The positions
    // follow the sequence of each type, so do not align them.
    ns1__Payment*                        payment                        0;
    LONG64                               amount                         1;
    char*                                currency               nullptr 1;
    char*                                origId                 nullptr 1;
    char**                               origTerminal                   0;
    char**                               origLocation                   0;
    LONG64*                              origPartnerId                  0;
    ns1__Cheque*                         cheque                         0;
    struct soap                         *soap;
};

// ------------------------------------------------------------- batch upload

class ns1__BatchRequestItem
{ public:
    $int                                 __union_BatchRequestItem       1;
    // authData is 1, refundData is 2 and setCardHolder is 3. The items reuse the request classes
    // of the single operations, so a request built for one of those can be placed in a batch as it
    // is.
    union _ns1__union_BatchRequestItem
    {
        ns1__AuthRequestData*            authData;
        ns1__RefundRequestData*          refundData;
        // Spelled with a capital H, unlike the setCardholder operation. The member name becomes
        // the element name and XML is case-sensitive, so the spellings are not interchangeable.
        ns1__CardholderRequestData*      setCardHolder;
    }                                    union_BatchRequestItem;
    struct soap                         *soap;
};

// The range allows 1 to 100 items, so a larger upload has to be split by the caller: 250 requests
// make batches of 100, 100 and 50. With nothing to upload, make no call, because 0 is outside the
// range.
class ns1__BatchRequestSequence
{ public:
    $int                                 __sizeitem                 1:100;
    ns1__BatchRequestItem*              *item;
    struct soap                         *soap;
};

// A batch is answered with one ns1__ResponseStatus for the whole upload. No field reports on a
// single item, so after a failure the caller cannot tell from the structure which entry caused it.
class ns1__BatchRequestData
{ public:
    ns1__BatchRequestSequence*           sequence               nullptr 1;
    struct soap                         *soap;
};

// --------------------------------------------------------------- responses

class ns1__RefundResponseData
{ public:
    ns1__AuthResponseData*               authRes                nullptr 1;
    // The refund has no status of its own: the code and description sit in authRes->status. The
    // schema lets this list be absent whatever that status is.
    ns1__Payment*                        payment                        0;
    struct soap                         *soap;
};

// Carries the outcome and a validity text, not a token, so a caller must not look for one here.
class ns1__TokenResponseData
{ public:
    ns1__ResponseStatus*                 status                 nullptr 1;
    char**                               validThrough                   0;
    struct soap                         *soap;
};

// -------------------------------------------------------------------- deals

class ns1__Deal
{ public:
    LONG64                               id                             1;
    LONG64*                              typeId                         0;
    struct soap                         *soap;
};

// A deal to be issued has a required type, optional dates and no id; the id comes back in
// ns1__IssueDealResponseData. In ns1__Deal it is the other way round, with the id required and the
// type optional.
class ns1__IssuedDeal
{ public:
    LONG64                               typeId                         1;
    char**                               startDate                      0;
    char**                               endDate                        0;
    struct soap                         *soap;
};

// Required in ns1__AuthDealsRequestData and optional in ns1__InfoDealsResponseData, so a list
// received with getInfoDeals has the type that authDeals takes. Its memory belongs to the context
// of the answer, which must then stay alive until the next request is sent.
class ns1__DealSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__Deal*                          *item;
    struct soap                         *soap;
};

// No length limit is checked, whatever the name says.
class ns1__String50Seq
{ public:
    $int                                 __sizeitem                     1;
    char*                               *item;
    struct soap                         *soap;
};

class ns1__ProductClassifier
{ public:
    char*                                name                   nullptr 1;
    char*                                value                  nullptr 1;
    struct soap                         *soap;
};

class ns1__ProductClassifierSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__ProductClassifier*             *item;
    struct soap                         *soap;
};

// The three lists are independently optional, so a group may give one, a mixture or nothing. The
// schema does not say how they combine; code that matches products must not assume that a
// particular list is present.
class ns1__ProductGroup
{ public:
    ns1__String50Seq*                    products                       0;
    ns1__String50Seq*                    templates                      0;
    ns1__ProductClassifierSeq*           classifiers                    0;
    struct soap                         *soap;
};

// fix and percent are both written even when one is 0. The bounds are pointers: null sends no
// bound, whereas 0 in maxResult is a bound of 0. percent is an integer, so a fractional rate needs
// a scale agreed with the service.
class ns1__CalculationParams
{ public:
    LONG64                               fix                            1;
    LONG64                               percent                        1;
    LONG64*                              minResult                      0;
    LONG64*                              maxResult                      0;
    struct soap                         *soap;
};

// The product choice of a rule is optional.
class ns1__ConditionRule
{ public:
    float                                minQnt                         1;
    // 0 is a legal state here: the rule then has a minimum quantity and no product choice, and
    // neither union member may be read. 1 selects prodGrp and 2 selects prodGrpUse.
    $int                                 __union_ConditionRule          0;
    union _ns1__union_ConditionRule
    {
        ns1__ProductGroup*               prodGrp;
        char**                           prodGrpUse;
    }                                    union_ConditionRule;
    struct soap                         *soap;
};

class ns1__ConditionRuleSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__ConditionRule*                 *item;
    struct soap                         *soap;
};

class ns1__DiscountRule
{ public:
    ns1__CalculationParams*              calcParams             nullptr 1;
    // A null bound leaves that side of the range unstated, so a test such as quantity >=
    // *lowBoundQnt needs a null check first. With a low bound of 2 and a null high bound no upper
    // end is given.
    float*                               lowBoundQnt                    0;
    float*                               highBoundQnt                   0;
    $int                                 __union_DiscountRule           0;
    union _ns1__union_DiscountRule
    {
        ns1__ProductGroup*               prodGrp;
        char**                           prodGrpUse;
    }                                    union_DiscountRule;
    struct soap                         *soap;
};

class ns1__DiscountRuleSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__DiscountRule*                  *item;
    struct soap                         *soap;
};

// "exclusive" is a text: the client reads "y..." as exclusive.
class ns1__DealType
{ public:
    LONG64                               id                             1;
    char*                                name                   nullptr 1;
    char*                                desc                   nullptr 1;
    char*                                exclusive              nullptr 1;
    // Conditions and discounts are separate optional lists. Neither rule type holds a reference to
    // the other, so the first condition need not belong to the first discount.
    ns1__ConditionRuleSeq*               condRules                      0;
    ns1__DiscountRuleSeq*                dscRules                       0;
    struct soap                         *soap;
};

class ns1__DealTypeSeq
{ public:
    $int                                 __sizeitem                     1;
    ns1__DealType*                      *item;
    struct soap                         *soap;
};

class ns1__AuthDealsRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    ns1__DealSeq*                        deals                  nullptr 1;
    struct soap                         *soap;
};

class ns1__IssueDealRequestData
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    ns1__IssuedDeal*                     deal                   nullptr 1;
    struct soap                         *soap;
};

// Follows the pattern of the refund answer: the status is one level down, in authRes, and the deal
// is optional. Read the status first, then test deal before taking its id.
class ns1__IssueDealResponseData
{ public:
    ns1__AuthResponseData*               authRes                nullptr 1;
    ns1__Deal*                           deal                           0;
    struct soap                         *soap;
};

// Deals and types arrive as two flat lists instead of nested objects. A deal gives its type by
// number through the optional typeId, so a lookup has to cope with a null typeId, an absent list
// and a type that is not in it.
class ns1__InfoDealsResponseData
{ public:
    ns1__AuthResponseData*               authRes                nullptr 1;
    ns1__DealSeq*                        deals                          0;
    ns1__DealTypeSeq*                    dealTypes                      0;
    struct soap                         *soap;
};

// ------------------------------------------------------------------- orders
// Declared by the service; no operation uses them.

enum ns1__OrderResponseData_orderState
{
    // The symbols carry a prefix because an identifier cannot begin with a digit; the part after
    // the last double underscore is the text on the wire. The explicit values keep number and text
    // equal, since default numbering would give 0, 1 and 2.
    ns1__OrderResponseData_orderState__0 = 0,
    ns1__OrderResponseData_orderState__2 = 2,
    ns1__OrderResponseData_orderState__4 = 4,
};

class ns1__OrderRequestData
{ public:
    char*                                orderId                nullptr 1;
    LONG64                               partnerId                      1;
    LONG64*                              amount                         0;
    char*                                currency                       0;
    char*                                dateTime               nullptr 1;
    char*                                returnUrl                      0;
    // The text goes into the message without escaping, so it must be well-formed XML by itself; a
    // bare < or & would break the whole document.
    _XML                                 paymentLang                    0;
    ns1__ExtensionSeq*                   extensions                     0;
    struct soap                         *soap;
};

class ns1__OrderResponseData
{ public:
    ns1__ResponseStatus*                 status                 nullptr 1;
    char*                                paymentUrl                     0;
    enum ns1__OrderResponseData_orderState* orderState                  0;
    struct soap                         *soap;
};

// ------------------------------------------------------------- root element
// The service's one top-level element pairs each operation's request with
// its response; no operation sends it.

class _ns1__DORVOLoyaltyPC_USCOREPoints_activate
{ public:
    ns1__AuthRequestData*                request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

// The leading underscore makes this an element and not a reusable schema type. _USCORE is how
// gSOAP spells an underscore of the XML name, because a plain one in an identifier stands for a
// hyphen.
class _ns1__DORVOLoyaltyPC_USCOREPoints_linkCard
{ public:
    ns1__LinkRequestData*                request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_replaceCard
{ public:
    ns1__LinkRequestData*                request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_getInfo
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_getInfoDeals
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    ns1__InfoDealsResponseData*          response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_getInfo2
{ public:
    ns1__InfoRequestData*                request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_setCardholder
{ public:
    ns1__CardholderRequestData*          request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_getAuthToken
{ public:
    ns1__AuthRequestData*                request                nullptr 1;
    ns1__TokenResponseData*              response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_directPoints
{ public:
    ns1__DirectRequestData*              request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_authPoints
{ public:
    ns1__AuthRequestData*                request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_authGift
{ public:
    ns1__AuthRequestData*                request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_authDeals
{ public:
    ns1__AuthDealsRequestData*           request                nullptr 1;
    ns1__AuthResponseData*               response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_issueDeal
{ public:
    ns1__IssueDealRequestData*           request                nullptr 1;
    ns1__IssueDealResponseData*          response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_reverse
{ public:
    ns1__TransactionData*                transaction            nullptr 1;
    ns1__ResponseStatus*                 status                 nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_batchLoad
{ public:
    ns1__BatchRequestData*               request                nullptr 1;
    ns1__ResponseStatus*                 status                 nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_refund
{ public:
    ns1__RefundRequestData*              request                nullptr 1;
    ns1__RefundResponseData*             response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints_echo
{ public:
    char*                                request                nullptr 1;
    char*                                response               nullptr 1;
};

class _ns1__DORVOLoyaltyPC_USCOREPoints
{ public:
    $int                                 __union_DORVOLoyaltyPC_USCOREPoints 1;
    // The choice has 17 members, numbered from activate at 1 to echo at 17; refund, for instance,
    // is 16. Adding a member at the end leaves the existing numbers as they are.
    union _ns1__union_DORVOLoyaltyPC_USCOREPoints
    {
        _ns1__DORVOLoyaltyPC_USCOREPoints_activate* activate;
        _ns1__DORVOLoyaltyPC_USCOREPoints_linkCard* linkCard;
        _ns1__DORVOLoyaltyPC_USCOREPoints_replaceCard* replaceCard;
        _ns1__DORVOLoyaltyPC_USCOREPoints_getInfo* getInfo;
        _ns1__DORVOLoyaltyPC_USCOREPoints_getInfoDeals* getInfoDeals;
        _ns1__DORVOLoyaltyPC_USCOREPoints_getInfo2* getInfo2;
        _ns1__DORVOLoyaltyPC_USCOREPoints_setCardholder* setCardholder;
        _ns1__DORVOLoyaltyPC_USCOREPoints_getAuthToken* getAuthToken;
        _ns1__DORVOLoyaltyPC_USCOREPoints_directPoints* directPoints;
        _ns1__DORVOLoyaltyPC_USCOREPoints_authPoints* authPoints;
        _ns1__DORVOLoyaltyPC_USCOREPoints_authGift* authGift;
        _ns1__DORVOLoyaltyPC_USCOREPoints_authDeals* authDeals;
        _ns1__DORVOLoyaltyPC_USCOREPoints_issueDeal* issueDeal;
        _ns1__DORVOLoyaltyPC_USCOREPoints_reverse* reverse;
        _ns1__DORVOLoyaltyPC_USCOREPoints_batchLoad* batchLoad;
        _ns1__DORVOLoyaltyPC_USCOREPoints_refund* refund;
        _ns1__DORVOLoyaltyPC_USCOREPoints_echo*  echo;
    }                                    union_DORVOLoyaltyPC_USCOREPoints;
    struct soap                         *soap;
};

// --------------------------------------------------------------- operations
// SOAP action "urn:#" + the operation's name; getInfo and reverse send their
// transaction as "transaction", reverse and batchLoad answer with "status".

//gsoap ns1 service method-action: activate "urn:#activate"
struct ns1__activateResponse { ns1__AuthResponseData* response; };
// The operations share one form: the parameter becomes a child of the request element, and the
// struct taken by reference is the response element with its member as the child. The int is the
// runtime's result, SOAP_OK or an error, and covers transport, parsing and faults. A refusal given
// as a status code still returns SOAP_OK, so the status must be read too. The member of the struct
// is an optional pointer, so check it for null even after SOAP_OK.
int ns1__activate(ns1__AuthRequestData* request, struct ns1__activateResponse& result);

//gsoap ns1 service method-action: linkCard "urn:#linkCard"
struct ns1__linkCardResponse { ns1__AuthResponseData* response; };
// Shares ns1__LinkRequestData and the answer type with replaceCard, so the compiler does not
// notice a request passed to the wrong one of the two.
int ns1__linkCard(ns1__LinkRequestData* request, struct ns1__linkCardResponse& result);

//gsoap ns1 service method-action: replaceCard "urn:#replaceCard"
struct ns1__replaceCardResponse { ns1__AuthResponseData* response; };
int ns1__replaceCard(ns1__LinkRequestData* request, struct ns1__replaceCardResponse& result);

//gsoap ns1 service method-action: getInfo "urn:#getInfo"
struct ns1__getInfoResponse { ns1__AuthResponseData* response; };
// The parameter name is part of the message: it becomes the element name, so renaming transaction
// to request would change what is sent.
int ns1__getInfo(ns1__TransactionData* transaction, struct ns1__getInfoResponse& result);

//gsoap ns1 service method-action: getInfo2 "urn:#getInfo2"
struct ns1__getInfo2Response { ns1__AuthResponseData* response; };
int ns1__getInfo2(ns1__InfoRequestData* request, struct ns1__getInfo2Response& result);

//gsoap ns1 service method-action: authPoints "urn:#authPoints"
struct ns1__authPointsResponse { ns1__AuthResponseData* response; };
// authPoints, authGift, activate and getAuthToken take the same request class; the operation alone
// tells the service what to do with it.
int ns1__authPoints(ns1__AuthRequestData* request, struct ns1__authPointsResponse& result);

//gsoap ns1 service method-action: authGift "urn:#authGift"
struct ns1__authGiftResponse { ns1__AuthResponseData* response; };
int ns1__authGift(ns1__AuthRequestData* request, struct ns1__authGiftResponse& result);

//gsoap ns1 service method-action: reverse "urn:#reverse"
struct ns1__reverseResponse { ns1__ResponseStatus* status; };
// Takes a transaction alone, with no amount, so the request cannot express a partial reversal.
int ns1__reverse(ns1__TransactionData* transaction, struct ns1__reverseResponse& result);

//gsoap ns1 service method-action: batchLoad "urn:#batchLoad"
struct ns1__batchLoadResponse { ns1__ResponseStatus* status; };
int ns1__batchLoad(ns1__BatchRequestData* request, struct ns1__batchLoadResponse& result);

//gsoap ns1 service method-action: refund "urn:#refund"
struct ns1__refundResponse { ns1__RefundResponseData* response; };
int ns1__refund(ns1__RefundRequestData* request, struct ns1__refundResponse& result);

//gsoap ns1 service method-action: echo "urn:#echo"
struct ns1__echoResponse { char* response; };
// Plain texts both ways with no ns1__ResponseStatus, so an echo is judged by the return value of
// the call and the returned text.
int ns1__echo(char* request, struct ns1__echoResponse& result);

//gsoap ns1 service method-action: getAuthToken "urn:#getAuthToken"
struct ns1__getAuthTokenResponse { ns1__TokenResponseData* response; };
// Takes the full authorisation request, so the transaction, amount and currency have to be known
// before a token is asked for.
int ns1__getAuthToken(ns1__AuthRequestData* request, struct ns1__getAuthTokenResponse& result);

//gsoap ns1 service method-action: directPoints "urn:#directPoints"
struct ns1__directPointsResponse { ns1__AuthResponseData* response; };
int ns1__directPoints(ns1__DirectRequestData* request, struct ns1__directPointsResponse& result);

//gsoap ns1 service method-action: setCardholder "urn:#setCardholder"
struct ns1__setCardholderResponse { ns1__AuthResponseData* response; };
int ns1__setCardholder(ns1__CardholderRequestData* request, struct ns1__setCardholderResponse& result);

//gsoap ns1 service method-action: getInfoDeals "urn:#getInfoDeals"
struct ns1__getInfoDealsResponse { ns1__InfoDealsResponseData* response; };
// Here the transaction travels in an element named request, unlike in getInfo, although the
// parameter type is the same.
int ns1__getInfoDeals(ns1__TransactionData* request, struct ns1__getInfoDealsResponse& result);

//gsoap ns1 service method-action: authDeals "urn:#authDeals"
struct ns1__authDealsResponse { ns1__AuthResponseData* response; };
int ns1__authDeals(ns1__AuthDealsRequestData* request, struct ns1__authDealsResponse& result);

//gsoap ns1 service method-action: issueDeal "urn:#issueDeal"
struct ns1__issueDealResponse { ns1__IssueDealResponseData* response; };
// The id of the issued deal arrives in result.response->deal. Copy it before the context is
// cleaned, since the request does not hold it.
int ns1__issueDeal(ns1__IssueDealRequestData* request, struct ns1__issueDealResponse& result);
