// Validation of the transaction, the authorisation request and the refund
// request against the real validator of the test configuration: a row per
// check, each giving the first failing text in the order the checks run.
#include <functional>
#include <string>
#include <vector>

#include "MorvaneKit.h"
#include "acc_statement_params_interface.h"
#include "auth_deals_request_interface.h"
#include "auth_request_interface.h"
#include "authentication_interface.h"
#include "cardholder_request_interface.h"
#include "cheque_item_attr_interface.h"
#include "cheque_item_interface.h"
#include "common/type_conv.h"
#include "deal_interface.h"
#include "direct_request_interface.h"
#include "extension_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "link_request_interface.h"
#include "payment_item_interface.h"
#include "refund_request_interface.h"
#include "replace_request_interface.h"
#include "transaction_interface.h"
#include "validate_interface.h"
#include "support/TestSecrets.h"

using loyalty::IAuthRequest;
using loyalty::IRefundRequest;
using loyalty::ITransaction;
using ulmarsh::SI;

namespace {

// Fixture of both tests, public throughout because the lambdas of kCases, defined outside the
// class, call the builders through V. ValidRequest gives a request that passes. The Add...
// builders and Make put further parts on it, and a row breaks just what it means to test. Nothing
// here calls Validate; the tests do that with the one validator held below.
class RequestValidation : public MorvaneKit
{
public:
    // The builders the case table's rows call.
    // A request of class name whose every field passes.
    SI<ITransaction> ValidRequest(const char* name)
    {
        // The name alone decides the class. What is set next is common to all transactions.
        // Identifier and date-time are left unset on purpose, since the validation makes them when
        // they are missing.
        SI<ITransaction> request = host.Create<ITransaction>(name);
        request->SetTerminal("T-01");
        request->SetLocation("Shop-5");
        request->SetPartnerID(42);
        request->SetClientIDType(5);
        request->SetClientID(test_support::kCardNumber);
        // An SI built from another SI asks the same object for the interface and holds null where
        // the object lacks it. Each block below therefore runs only for the classes that offer it,
        // and a refund gets these fields on top of the common ones.
        if (SI<IRefundRequest> refund{request}; refund.Get() != nullptr) {
            refund->SetOrigID("20240130100000000XFEDCBA9876543210");
            refund->SetOrigTerminal("T-02");
            refund->SetOrigLocation("Shop-4");
            refund->SetOrigPartnerID(42);
        }
        if (SI<loyalty::ILinkRequest> link{request}; link.Get() != nullptr) {
            link->SetLinkIDType(5);
            link->SetLinkID(test_support::kOtherCardNumber);
        }
        if (SI<loyalty::IReplaceRequest> replace{request}; replace.Get() != nullptr) {
            replace->SetOldClientIDType(5);
            replace->SetOldClientID(test_support::kOtherCardNumber);
        }
        // A request without a deal is refused before its transaction is looked at, so a valid one
        // needs an entry. 4000000000 lies above the signed 32-bit maximum of 2147483647, hence the
        // LL and the long long parameter.
        if (SI<loyalty::IAuthDealsRequest> deals{request}; deals.Get() != nullptr) AddDeal(deals.Get(), 4000000000LL);
        // An empty deal type is refused, so one is set here; the dates stay unset, which passes.
        if (SI<loyalty::IIssueDealRequest> issue{request}; issue.Get() != nullptr) issue->GetDeal()->SetTypeId("77");
        return request;
    }

    // Appends and never replaces: after ValidRequest and AddDeal(..., -1) the list holds
    // 4000000000 and -1, and it is the second entry that fails.
    void AddDeal(loyalty::IAuthDealsRequest* request, long long id)
    {
        SI<loyalty::IDeal> deal = host.Create<loyalty::IDeal>("Deal");
        deal->SetID(id);
        request->GetDeals()->Add(deal.Get());
    }

    // Gives an object of any class as a plain Interface, so that a row can put an entry of the
    // wrong class into a list, such as a "Collection" among deals, or ask it for the interface it
    // needs.
    SI<ulmarsh::Interface> Make(const char* name) { return host.Create<ulmarsh::Interface>(name); }

    // Leaves the request's total alone. The row sets it with SetAmount and must keep the payments
    // adding up to it unless the sum is what it tests.
    void AddPayment(IAuthRequest* request, const char* means, long long amount)
    {
        SI<loyalty::IPaymentItem> payment = host.Create<loyalty::IPaymentItem>("PaymentItem");
        payment->SetPayMeans(means);
        payment->SetAmount(amount);
        request->GetPayment()->Add(payment.Get());
    }

    // The item gets a quantity that passes, so a row has to choose only product and amount. It is
    // returned so that the row can go on changing it once it is in the cheque.
    SI<loyalty::IChequeItem> AddItem(IAuthRequest* request, const char* product, long long amount)
    {
        SI<loyalty::IChequeItem> item = host.Create<loyalty::IChequeItem>("ChequeItem");
        item->SetProduct(product);
        item->SetAmount(amount);
        item->SetQuantity(1.0);
        request->GetCheque()->Add(item.Get());
        return item;
    }

    // Takes empty texts as they come; that is how the rows build an attribute the validator
    // refuses.
    void AddAttribute(loyalty::IChequeItem* item, const char* name, const char* value)
    {
        SI<loyalty::IChequeItemAttr> attribute = host.Create<loyalty::IChequeItemAttr>("ChequeItemAttr");
        attribute->SetName(name);
        attribute->SetValue(value);
        item->GetChequeItemAttr()->Add(attribute.Get());
    }

    // Returns the extension already attached to the request; the row then adds its parameters to
    // it.
    SI<loyalty::IExtension> AddExtension(ITransaction* request, const char* type)
    {
        SI<loyalty::IExtension> extension = host.Create<loyalty::IExtension>("Extension");
        extension->SetType(type);
        request->GetExtensions()->Add(extension.Get());
        return extension;
    }

    // Made once per test, so all rows of kCases are checked by the same validator with the same
    // rules.
    SI<loyalty::IValidator> validator = host.Create<loyalty::IValidator>("Validator");
};

// One row: a valid request of class object is built, change spoils it, and the text Validate
// returns is compared with failure.
struct ValidationCase
{
    const char* what;
    // Class name given to ValidRequest, which settles both the fields filled in and the checks
    // that run.
    const char* object;
    // The last argument is null for a class without IAuthRequest, so only rows for "AuthRequest"
    // and "RefundRequest" use it.
    std::function<void(RequestValidation&, ITransaction*, IAuthRequest*)> change;
    const char* failure;  // NULL: passes
    // NULL means the log is not looked at, not that it must be empty.
    const char* logged;   // a text logged at ERR, or NULL
};

using T = ITransaction*;
using A = IAuthRequest*;
using V = RequestValidation&;

// Long enough to be refused as a parameter value. The row with an empty name passes it too, to
// show that the name is checked first.
const std::string kLongValue(2001, 'v');

// Compared byte for byte by the cash-register programs, so kept in their
// Windows-1251.
const std::string kDataWithFormOptions =
    Utf8ToCharset("В запросе Cardholder не могут быть одновременно включены данные держателя карты и параметры анкеты",
                  "WINDOWS-1251");

// Like the helpers after it, asks the row's request for a narrower interface. The result is null
// for another class and is used unchecked, so a row may call only the helper that fits its object.
SI<loyalty::IAuthDealsRequest> Deals(T t)
{
    return SI<loyalty::IAuthDealsRequest>(t);
}
SI<loyalty::IInfoRequest> Info(T t)
{
    return SI<loyalty::IInfoRequest>(t);
}
// Reaches the request's own deal through IIssueDealRequest, then asks that deal for the interface
// with the dates. A row calls it anew for each setter.
SI<loyalty::IIssuedDeal> IssuedDeal(T t)
{
    return SI<loyalty::IIssuedDeal>(SI<loyalty::IIssueDealRequest>(t)->GetDeal());
}
SI<loyalty::ICardholderRequest> Cardholder(T t)
{
    return SI<loyalty::ICardholderRequest>(t);
}

// Each row starts from a request that passes, so the text expected comes from the row's own
// change. A row that spoils two things pins the order: the text returned belongs to the check that
// runs first. kDataWithFormOptions must stay defined above the table, because its c_str() is read
// while the table is being built and globals of one file are initialised in order of definition.
const std::vector<ValidationCase> kCases = {
    {"valid transaction", "Transaction", [](V, T, A) {}, nullptr, nullptr},
    {"id", "Transaction", [](V, T t, A) { t->SetID("bad id!"); }, "Неверное значение [id]", nullptr},
    {"terminal before location", "Transaction",
     [](V, T t, A) {
         t->SetTerminal("");
         t->SetLocation("");
     },
     "Неверное значение [terminal]", nullptr},
    {"location", "Transaction", [](V, T t, A) { t->SetLocation(""); }, "Неверное значение [location]", nullptr},
    {"partner", "Transaction", [](V, T t, A) { t->SetPartnerID(0); }, "Неверное значение [partnerId]", nullptr},
    {"date-time", "Transaction", [](V, T t, A) { t->SetDateTime("20241301000000x"); }, "Неверное значение [dateTime]",
     nullptr},
    {"type before identifier", "Transaction",
     [](V, T t, A) {
         t->SetClientIDType(10);
         t->SetClientID("");
     },
     "Неверное значение [clientidtype]", nullptr},
    {"identifier", "Transaction", [](V, T t, A) { t->SetClientID("41"); }, "Неверное значение [clientid]", nullptr},
    {"extension type", "Transaction", [](V v, T t, A) { v.AddExtension(t, "")->AddParam("", ""); },
     "Неверное значение типа расширения [Type]", nullptr},
    {"parameter name before value", "Transaction",
     [](V v, T t, A) { v.AddExtension(t, "ClientSoftInfo")->AddParam("", kLongValue.c_str()); },
     "Неверное имя параметра расширения [Name]", nullptr},
    {"parameter value", "Transaction",
     [](V v, T t, A) {
         // The first extension is valid throughout, so the failure shows that the check goes on to
         // the parameters of the second.
         v.AddExtension(t, "ClientSoftInfo")->AddParam("version", "1.17");
         v.AddExtension(t, "Other")->AddParam("long", kLongValue.c_str());
     },
     "Неверное значение параметра расширения [Value]", nullptr},

    {"valid purchase", "AuthRequest",
     [](V v, T, A a) {
         // Payments (100 + 50) and cheque (150) must each match the amount on their own. "C" and
         // "B" may be combined, unlike "P".
         a->SetAmount(150);
         v.AddPayment(a, "C", 100);
         v.AddPayment(a, "B", 50);
         v.AddItem(a, "Молоко", 150);
     },
     nullptr, nullptr},
    {"amount before the transaction", "AuthRequest",
     [](V, T t, A a) {
         a->SetAmount(-1);
         t->SetTerminal("");
     },
     "Неверное значение [amount]", nullptr},
    {"currency", "AuthRequest", [](V, T, A a) { a->SetCurrency("RUB"); }, "Неверное значение [currency]", nullptr},
    {"purchase identifier", "AuthRequest", [](V, T, A a) { a->GetAuthentication()->SetPurchaseId("a b"); },
     "Неверное значение [purchaseid]", nullptr},
    {"token", "AuthRequest", [](V, T, A a) { a->GetAuthentication()->SetToken("t!"); }, "Неверное значение [token]",
     nullptr},
    {"amount 0 checks no payment or item", "AuthRequest",
     [](V v, T, A a) {
         // Each of these values would be refused under a non-zero amount; the row sets none.
         v.AddPayment(a, "", -5);
         v.AddItem(a, "", -5);
     },
     nullptr, nullptr},
    {"pay means", "AuthRequest",
     [](V v, T, A a) {
         // The payment equals the amount, so the sum cannot be what fails; only the empty means is
         // left.
         a->SetAmount(150);
         v.AddPayment(a, "", 150);
     },
     "Неверный тип платежного инструмента [payMeans]", nullptr},
    {"payment amount", "AuthRequest",
     [](V v, T, A a) {
         // The sum, -150, is wrong as well, yet the entry's own text is expected: entries are
         // checked before they are summed.
         a->SetAmount(150);
         v.AddPayment(a, "C", -150);
     },
     "Неверная сумма по платежному инструменту [amount]", nullptr},
    {"payments 149 of 150", "AuthRequest",
     [](V v, T, A a) {
         // 100 + 49 = 149, and "P" beside "C" is forbidden too. The sum is reported, so it is
         // compared first. The returned text is general; only the logged one carries the numbers.
         a->SetAmount(150);
         v.AddPayment(a, "C", 100);
         v.AddPayment(a, "P", 49);
     },
     "Сумма по всем платежным инструментам не равна общей сумме",
     "Сумма по всем платежным инструментам не равна общей сумме 149 != 150"},
    {"P with another means once the sums agree", "AuthRequest",
     [](V v, T, A a) {
         // 100 + 50 meets the amount, which lets the check get as far as the mix of means.
         a->SetAmount(150);
         v.AddPayment(a, "C", 100);
         v.AddPayment(a, "P", 50);
     },
     "Платежный инструмент 'P' не может быть использован совместно с другими платежными инструментами",
     "Платежный инструмент 'P' не может быть использован совместно с другими платежными инструментами"},
    {"P alone, items above the amount", "AuthRequest",
     [](V v, T, A a) {
         // With "P" as the only means the cheque may exceed the amount: 200 against 150 passes.
         // The next row shows that it may not fall below.
         a->SetAmount(150);
         v.AddPayment(a, "P", 150);
         v.AddItem(a, "Молоко", 200);
     },
     nullptr, nullptr},
    {"P alone, items below the amount", "AuthRequest",
     [](V v, T, A a) {
         a->SetAmount(150);
         v.AddPayment(a, "P", 150);
         v.AddItem(a, "Молоко", 100);
     },
     "Сумма по всем позициям чека меньше общей суммы", "Сумма по всем позициям чека меньше общей суммы 100 < 150"},
    {"items above the amount without P", "AuthRequest",
     [](V v, T, A a) {
         // The same 200 against 150 as with "P" above, but without "P" the sums must be equal.
         a->SetAmount(150);
         v.AddItem(a, "Молоко", 200);
     },
     "Сумма по всем позициям чека не равна общей сумме", "Сумма по всем позициям чека не равна общей сумме 200 != 150"},
    {"item amount", "AuthRequest",
     [](V v, T, A a) {
         a->SetAmount(150);
         v.AddItem(a, "Молоко", -1);
     },
     "Неверная сумма позиции чека [amount]", nullptr},
    {"item product", "AuthRequest",
     [](V v, T, A a) {
         a->SetAmount(150);
         v.AddItem(a, "", 150);
     },
     "Неверное наименование товара позиции чека [product]", nullptr},
    {"item quantity", "AuthRequest",
     [](V v, T, A a) {
         // Changed after AddItem has put the item into the cheque; product and amount stay valid.
         a->SetAmount(150);
         v.AddItem(a, "Молоко", 150)->SetQuantity(-1.0);
     },
     "Неверное количество товара [quantity]", nullptr},
    {"attribute name before its value", "AuthRequest",
     [](V v, T, A a) {
         a->SetAmount(150);
         v.AddAttribute(v.AddItem(a, "Молоко", 150).Get(), "", "");
     },
     "Один из атрибутов чека имеет пустое имя", nullptr},
    {"attribute value", "AuthRequest",
     [](V v, T, A a) {
         a->SetAmount(150);
         v.AddAttribute(v.AddItem(a, "Молоко", 150).Get(), "dept", "");
     },
     "Один из атрибутов чека имеет пустое значение", nullptr},
    {"transaction last", "AuthRequest", [](V, T t, A) { t->SetLocation(""); }, "Неверное значение [location]", nullptr},

    {"valid refund", "RefundRequest", [](V, T, A) {}, nullptr, nullptr},
    {"refunded identifier before everything", "RefundRequest",
     [](V, T t, A a) {
         // Everything a refund adds is spoiled along with the amount, and only the identifier is
         // reported, since validation stops at the first failure.
         SI<IRefundRequest> refund(t);
         refund->SetOrigID("");
         refund->SetOrigTerminal("");
         refund->SetOrigLocation("");
         refund->SetOrigPartnerID(0);
         a->SetAmount(-1);
     },
     "Неверное значение [origid]", nullptr},
    {"refunded terminal", "RefundRequest", [](V, T t, A) { SI<IRefundRequest>(t)->SetOrigTerminal(""); },
     "Неверное значение [origterminal]", nullptr},
    {"refunded location", "RefundRequest", [](V, T t, A) { SI<IRefundRequest>(t)->SetOrigLocation(""); },
     "Неверное значение [origlocation]", nullptr},
    {"refunded partner", "RefundRequest", [](V, T t, A) { SI<IRefundRequest>(t)->SetOrigPartnerID(0); },
     "Неверное значение [origpartnerId]", nullptr},
    {"then the purchase", "RefundRequest", [](V, T, A a) { a->SetAmount(-1); }, "Неверное значение [amount]", nullptr},

    {"valid deals", "AuthDealsRequest", [](V, T, A) {}, nullptr, nullptr},
    {"no deal, the transaction not checked", "AuthDealsRequest",
     [](V, T t, A) {
         // Clear takes out the deal that ValidRequest added. The empty terminal would give its own
         // text if the transaction were checked at all.
         Deals(t)->GetDeals()->Clear();
         t->SetTerminal("");
     },
     "список купонов пуст [Deals]",
     "Пустой список купонов - необходимо передать по крайней мере один купон для гашения"},
    {"second entry no deal", "AuthDealsRequest",
     [](V v, T t, A) { Deals(t)->GetDeals()->Add(v.Make("Collection").Get()); },
     "Неверный тип элемента списка купонов [Deals]", "Неверный тип элемента списка купонов [Deals]"},
    {"deal below the dealid minimum", "AuthDealsRequest", [](V v, T t, A) { v.AddDeal(Deals(t).Get(), -1); },
     "Неверное значение [deal.ID]", nullptr},
    {"valid deals, empty terminal", "AuthDealsRequest", [](V, T t, A) { t->SetTerminal(""); },
     "Неверное значение [terminal]", nullptr},

    {"valid information request", "InfoRequest", [](V, T, A) {}, nullptr, nullptr},
    {"cheque item before the transaction", "InfoRequest",
     [](V v, T t, A) {
         // AddItem takes an IAuthRequest, while this cheque belongs to IInfoRequest, so the row
         // builds the item itself.
         SI<loyalty::IChequeItem> item(v.Make("ChequeItem"));
         item->SetAmount(-1);
         Info(t)->GetCheque()->Add(item.Get());
         t->SetTerminal("");
     },
     "Неверная сумма позиции чека [amount]", nullptr},
    {"count limit 0 without a statement", "InfoRequest",
     [](V, T t, A) { Info(t)->GetAccStatementParams()->SetCountLimit(0); }, nullptr, nullptr},
    {"count limit 0 with a statement", "InfoRequest",
     [](V, T t, A) {
         // The limit of 0 passed in the row before; asking for a statement is what turns its check
         // on.
         Info(t)->SetGetAccStatement(1);
         Info(t)->GetAccStatementParams()->SetCountLimit(0);
     },
     "Неверное значение CountLimit", nullptr},
    {"statement without parameters", "InfoRequest",
     [](V, T t, A) {
         // Null parameters give the same text as a limit out of range.
         Info(t)->SetGetAccStatement(1);
         Info(t)->SetAccStatementParams(nullptr);
     },
     "Неверное значение CountLimit", nullptr},
    {"statement of 200 lines, then the transaction", "InfoRequest",
     [](V, T t, A) {
         // A limit of 200 is accepted: the location's text can appear only once the limit has
         // passed.
         Info(t)->SetGetAccStatement(1);
         Info(t)->GetAccStatementParams()->SetCountLimit(200);
         t->SetLocation("");
     },
     "Неверное значение [location]", nullptr},

    {"valid link", "LinkRequest", [](V, T, A) {}, nullptr, nullptr},
    {"additional card's type before the transaction", "LinkRequest",
     [](V, T t, A) {
         SI<loyalty::ILinkRequest>(t)->SetLinkIDType(0);
         t->SetTerminal("");
     },
     "Неверное значение [clientidtype] допольнительной карты", nullptr},
    {"additional card's number", "LinkRequest", [](V, T t, A) { SI<loyalty::ILinkRequest>(t)->SetLinkID("41"); },
     "Неверное значение [clientid] допольнительной карты", nullptr},
    {"then the transaction", "LinkRequest", [](V, T t, A) { t->SetClientID("41"); }, "Неверное значение [clientid]",
     nullptr},
    {"valid replacement", "ReplaceRequest", [](V, T, A) {}, nullptr, nullptr},
    {"old card's type", "ReplaceRequest", [](V, T t, A) { SI<loyalty::IReplaceRequest>(t)->SetOldClientIDType(10); },
     "Неверное значение [clientidtype] старой карты", nullptr},
    {"old card's number", "ReplaceRequest", [](V, T t, A) { SI<loyalty::IReplaceRequest>(t)->SetOldClientID(""); },
     "Неверное значение [clientid] старой карты", nullptr},

    {"points debited without a promotion", "DirectRequest",
     [](V, T t, A) { SI<loyalty::IDirectRequest>(t)->SetAmount(-5); }, nullptr, nullptr},
    {"promotion -1", "DirectRequest",
     [](V, T t, A) {
         // An amount of -5 passes by itself, as the first row of this class shows, so the
         // promotion is what fails.
         SI<loyalty::IDirectRequest>(t)->SetAmount(-5);
         SI<loyalty::IDirectRequest>(t)->SetPromoID(-1);
     },
     "Неверное значение [promoid]", nullptr},
    {"amount beyond the rule", "DirectRequest",
     [](V, T t, A) { SI<loyalty::IDirectRequest>(t)->SetAmount(-1000000000000000000LL); }, "Неверное значение [amount]",
     nullptr},

    {"deal without dates", "IssueDealRequest", [](V, T, A) {}, nullptr, nullptr},
    {"deal type before the transaction", "IssueDealRequest",
     [](V, T t, A) {
         IssuedDeal(t)->SetTypeId("");
         t->SetTerminal("");
     },
     "Неверное значение [Deal.TypeId]", "Неверное значение Deal.TypeId"},
    {"start date of 13 digits", "IssueDealRequest", [](V, T t, A) { IssuedDeal(t)->SetStartDate("2024020100000"); },
     "Неверное значение [Deal.StartTime]", nullptr},
    {"end date", "IssueDealRequest",
     [](V, T t, A) {
         // The start is valid and the end has the right 14 characters, so the "x" in the last
         // place is all that can fail.
         IssuedDeal(t)->SetStartDate("20240201000000");
         IssuedDeal(t)->SetEndDate("2024022900000x");
     },
     "Неверное значение [Deal.EndTime]", nullptr},
    {"end before start", "IssueDealRequest",
     [](V, T t, A) {
         // Each date is checked for its form alone; the two are not compared, so an end a month
         // before the start passes.
         IssuedDeal(t)->SetStartDate("20240301000000");
         IssuedDeal(t)->SetEndDate("20240201000000");
     },
     nullptr, nullptr},

    {"neither data nor options", "CardholderRequest", [](V, T, A) {}, nullptr, nullptr},
    {"cardholder data alone", "CardholderRequest",
     [](V v, T t, A) { Cardholder(t)->GetCardholderInfo()->Add(v.Make("CardholderInfoItem").Get()); }, nullptr,
     nullptr},
    {"form options alone", "CardholderRequest",
     [](V v, T t, A) { Cardholder(t)->GetFormOptions()->Add(v.Make("FormOptionsItem").Get()); }, nullptr, nullptr},
    {"data and options together", "CardholderRequest",
     [](V v, T t, A) {
         Cardholder(t)->GetCardholderInfo()->Add(v.Make("CardholderInfoItem").Get());
         Cardholder(t)->GetFormOptions()->Add(v.Make("FormOptionsItem").Get());
     },
     kDataWithFormOptions.c_str(), nullptr},
    {"the card first", "CardholderRequest",
     [](V v, T t, A) {
         // Data and options together would be refused as in the row before; the type's text shows
         // that the card is checked earlier.
         Cardholder(t)->GetCardholderInfo()->Add(v.Make("CardholderInfoItem").Get());
         Cardholder(t)->GetFormOptions()->Add(v.Make("FormOptionsItem").Get());
         Cardholder(t)->SetClientIDType(0);
     },
     "Неверное значение [clientidtype]", nullptr},
};

TEST_F(RequestValidation, FirstFailingCheck)
{
    for (const ValidationCase& c : kCases) {
        SCOPED_TRACE(std::string(c.object) + ": " + c.what);
        // Cleared for each row, so that the count below covers this row's lines only.
        log.Clear();
        SI<ITransaction> request = ValidRequest(c.object);
        // Ends the whole test, as nothing below works without an object; the EXPECT checks let the
        // remaining rows run.
        ASSERT_NE(nullptr, request.Get());
        SI<IAuthRequest> auth(request);
        c.change(*this, request.Get(), auth.Get());
        // The temporary SI is gone after this statement, while failure is read below; request
        // keeps the validated object until the row ends.
        const char* failure = SI<loyalty::IValidate>(request)->Validate(validator.Get());
        // EXPECT_STREQ takes null pointers: two nulls are equal, and null against a text fails, so
        // passing rows need no branch.
        EXPECT_STREQ(c.failure, failure);
        if (c.logged != nullptr) {
            EXPECT_EQ(1, log.Count(c.logged, ulmarsh::LOG_ERR)) << log.All();
        }
    }
}

// Identifier and date-time never read are made by the validation, which
// then checks them.
TEST_F(RequestValidation, MakesMissingIdentifierAndDateTime)
{
    // ValidRequest sets neither value, and nothing may read them before Validate, or they would no
    // longer be missing when it runs.
    SI<ITransaction> request = ValidRequest("AuthRequest");
    EXPECT_EQ(nullptr, SI<loyalty::IValidate>(request)->Validate(validator.Get()));
    EXPECT_EQ(1, log.Count("Обновление данных транзакции ID: ", ulmarsh::LOG_INF));
    EXPECT_EQ(1, log.Count("Обновление данных транзакции DateTime: ", ulmarsh::LOG_INF));
    // Both headings appear once: the authorisation request's validation includes the
    // transaction's, and does not run it twice.
    EXPECT_EQ(1, log.Count("----> Проверка данных запроса авторизации"));
    EXPECT_EQ(1, log.Count("----> Проверка данных транзакции"));
}

}  // namespace
