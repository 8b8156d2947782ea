// The items' interfaces as the cash-register program and the scripts reach
// them: every operation in the slot its place in the published order gives
// it (called through the raw table, so a reordered or inserted operation
// fails), start values, NULL texts and wrong objects in setters, the
// identifiers each class answers, and its script binding.
#include <string>
#include <vector>

#include "MorvaneKit.h"
#include "PropertySlots.h"
#include "object_interface.h"
#include "property_set_interface.h"
#include "python_object_interface.h"

using ulmarsh::Interface;
using ulmarsh::SI;

namespace {

// One property's getter (slot 2i) and setter (slot 2i + 1). start is the
// value a new object reads, as Read gives it; child names a configured object
// that the setter takes.
struct Accessors
{
    Kind kind;
    const char* property;
    const char* start;
    const char* child;
};

struct Layout
{
    const char* object;
    const char* interfaceId;
    std::vector<Accessors> accessors;
};

Accessors Text(const char* property)
{
    return {kText, property, "", nullptr};
}
Accessors Int64(const char* property)
{
    return {kInt64, property, "0", nullptr};
}
Accessors Double(const char* property)
{
    return {kDouble, property, "0", nullptr};
}
// An object property: "held" when OnCreate fills it, "" when it starts empty.
Accessors Object(const char* property, const char* start, const char* child)
{
    return {kObject, property, start, child};
}

const std::vector<Accessors> kChequeItem18 = {Text("Product"), Double("Quantity"), Int64("Amount")};
const std::vector<Accessors> kChequeItem = {Text("Product"),
                                            Double("Quantity"),
                                            Int64("Amount"),
                                            {kInt, "Position", "2147483647", nullptr},
                                            Object("ChequeItemAttr", "held", "Collection")};
const std::vector<Accessors> kNameValue = {Text("Name"), Text("Value")};

const std::vector<Layout> kLayouts = {
    {"ChequeItem", "loyalty::IChequeItem(1.8)", kChequeItem18},
    {"ChequeItem", "loyalty::IChequeItem(1.9)", kChequeItem},
    {"ChequeItem", "loyalty::IChequeItem(1.11)", kChequeItem},
    {"ChequeItemAttr", "loyalty::IChequeItemAttr", kNameValue},
    {"PaymentItem", "loyalty::IPaymentItem(1.8)", {Text("PayMeans"), Int64("Amount")}},
    {"CardInfoItem", "loyalty::ICardInfoItem(1.8)", {Text("Name"), Text("Value"), Text("Type"), Text("Relation")}},
    {"FmtCardInfoItem", "loyalty::IFmtCardInfoItem(1.8)", kNameValue},
    {"EventItem", "loyalty::IEventItem", {Text("Code"), Text("Message")}},
    {"FormOptionsItem", "loyalty::IFormOptionsItem", kNameValue},
    {"CardholderInfoItem", "loyalty::ICardholderInfoItem", kNameValue},
    {"AccStatementParams", "loyalty::IAccStatementParams", {{kInt, "CountLimit", "10", nullptr}}},
    {"AccStatementItem",
     "loyalty::IAccStatementItem",
     {Int64("TransactionID"), Text("OperType"), Text("OperDesc"), Text("PcDateTime"), Text("DateTime"),
      Text("PartnerName"), Object("Summary", "held", "Collection")}},
    {"OperSummaryItem",
     "loyalty::IOperSummaryItem",
     {Text("Name"), Text("Relation"), Int64("Before"), Int64("Amount"), Int64("AmountInc"), Int64("AmountDec"),
      Int64("After")}},
    {"Deal", "loyalty::IDeal(1.8)", {Int64("ID"), Int64("TypeId")}},
    {"DealType",
     "loyalty::IDealType(1.8)",
     {Int64("ID"),
      Text("Name"),
      Text("Desc"),
      {kBool, "Exclusive", "0", nullptr},
      Object("CondRules", "held", "Collection"),
      Object("DiscRules", "held", "Collection")}},
    {"ConditionRule",
     "loyalty::ICondRule(1.8)",
     {Double("MinQnt"), Object("ProdGrp", "", "ProductGroup"), Text("ProdGrpUse")}},
    {"DiscountRule",
     "loyalty::IDiscRule(1.8)",
     {Object("CalcParams", "", "CalcParams"), Double("LowBoundQnt"), Double("HighBoundQnt"),
      Object("ProdGrp", "", "ProductGroup"), Text("ProdGrpUse")}},
    {"ProductGroup",
     "loyalty::IProductGroup(1.8)",
     {Object("Products", "held", "StringCollection"), Object("Templates", "held", "StringCollection"),
      Object("Classifiers", "held", "Collection")}},
    {"CalcParams",
     "loyalty::ICalcParams(1.8)",
     {Int64("Fix"), {kLong, "Percent", "0", nullptr}, Int64("MinResult"), Int64("MaxResult")}},
    {"IssuedDeal", "loyalty::IIssuedDeal(1.8)", {Text("TypeId"), Text("StartDate"), Text("EndDate")}},
    {"Extension",
     "loyalty::IExtension(1.8)",
     {Text("Type"), {kBool, "Critical", "0", nullptr}, Object("Params", "held", "Collection")}},
    {"Authentication", "loyalty::IAuthentication", {Text("PurchaseId"), Text("Token")}},
    {"InfoDealsResponse",
     "loyalty::IInfoDealsResponse(1.8)",
     {Object("AuthResp", "held", "AuthResponse"), Object("Deals", "held", "Collection"),
      Object("DealTypes", "held", "Collection")}},
    {"IssueDealResponse",
     "loyalty::IIssueDealResponse(1.8)",
     {Object("AuthResp", "held", "AuthResponse"), Object("Deal", "", "Deal")}},
    {"TokenResponse",
     "loyalty::ITokenResponse",
     {{kInt, "Status", "0", nullptr}, Text("StatusDesc"), Text("ValidThrough")}},
};

class ItemLayout : public MorvaneKit
{
protected:
    SI<Interface> Create(const char* name) { return host.Create<Interface>(name); }
};

TEST_F(ItemLayout, EveryOperationInItsSlot)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(std::string(layout.object) + " as " + layout.interfaceId);
        SI<Interface> object = Create(layout.object);
        ASSERT_NE(nullptr, object.Get());
        SI<Interface> typed = Part(object.Get(), layout.interfaceId);
        ASSERT_NE(nullptr, typed.Get());
        void* iface = typed.Get();
        SI<ulmarsh::IPropertySet> properties(object);
        for (size_t i = 0; i < layout.accessors.size(); ++i) {
            const Accessors& accessors = layout.accessors[i];
            SCOPED_TRACE(accessors.property);
            const int index = static_cast<int>(i);
            auto* property = dynamic_cast<ulmarsh::CProperty*>(properties->GetProperty(index));
            ASSERT_NE(nullptr, property);
            EXPECT_STREQ(accessors.property, property->GetName());
            EXPECT_EQ(accessors.start, Read(iface, index, accessors.kind));

            // A value of the slot's own through its setter, seen by its
            // getter and stored in the property of its place.
            SI<Interface> child;
            if (accessors.kind == kObject) {
                child = Create(accessors.child);
                ASSERT_NE(nullptr, child.Get());
            }
            const std::string value = Write(iface, index, accessors.kind, child.Get());
            if (accessors.kind == kObject) {
                EXPECT_EQ(SI<ulmarsh::IObject>(child).Get(),
                          SI<ulmarsh::IObject>(CallOperation<Interface*>(iface, 2 * index)).Get());
            }
            EXPECT_EQ(value, Read(iface, index, accessors.kind));
            EXPECT_EQ(value, Stored(property));

            // NULL stores the empty text; an object without the property's
            // interface empties the property.
            const int set = 2 * index + 1;
            if (accessors.kind == kText) {
                CallOperation<void>(iface, set, static_cast<const char*>(nullptr));
                EXPECT_STREQ("", CallOperation<const char*>(iface, 2 * index));
            } else if (accessors.kind == kObject) {
                SI<Interface> wrong = Create("String");
                CallOperation<void>(iface, set, wrong.Get());
                EXPECT_EQ(nullptr, CallOperation<Interface*>(iface, 2 * index));
            }
        }
    }
}

// The parameter operations follow the extension's accessors.
TEST_F(ItemLayout, ExtensionParameterOperations)
{
    SI<Interface> extension = Part(Create("Extension").Get(), "loyalty::IExtension(1.8)");
    void* iface = extension.Get();
    CallOperation<void>(iface, 6, "a", "1");
    CallOperation<void>(iface, 6, "b", "2");
    EXPECT_STREQ("b", CallOperation<const char*>(iface, 8, 1));
    EXPECT_STREQ("2", CallOperation<const char*>(iface, 9, 1));
    EXPECT_EQ(2, CallOperation<int>(iface, 10));
    EXPECT_STREQ("1", CallOperation<const char*>(iface, 11, "a"));
    CallOperation<void>(iface, 7);
    EXPECT_EQ(0, CallOperation<int>(iface, 10));
}

// A script host's binder that remembers what it was handed.
class CBinder : public IScriptBinder
{
public:
    Interface* QueryInterface(const char*) override { return nullptr; }
    int Release() override { return 1; }
    int AddRef() override { return 1; }
    const char* GetErrorText(int) override { return nullptr; }
    const char* GetLastErrorText(int) override { return nullptr; }
    int Bind(Interface* pointer, const char* interfaceId, const char* typeName) override
    {
        bound = pointer;
        id = interfaceId;
        type = typeName;
        return -7;
    }
    Interface* bound = nullptr;
    std::string id;
    std::string type;
};

struct Identity
{
    const char* object;
    std::vector<const char*> interfaces;  // the newest last: the one bound for scripts
    const char* scriptType;
    bool xmlForm;
};

const std::vector<Identity> kIdentities = {
    {"ChequeItem",
     {"loyalty::IChequeItem(1.8)", "loyalty::IChequeItem(1.9)", "loyalty::IChequeItem(1.11)"},
     "loyalty::IChequeItem *",
     false},
    {"ChequeItemAttr", {"loyalty::IChequeItemAttr"}, "loyalty::IChequeItemAttr *", true},
    {"PaymentItem", {"loyalty::IPaymentItem(1.8)"}, "loyalty::IPaymentItem *", true},
    {"CardInfoItem", {"loyalty::ICardInfoItem(1.8)"}, "loyalty::ICardInfoItem *", false},
    {"FmtCardInfoItem", {"loyalty::IFmtCardInfoItem(1.8)"}, "loyalty::IFmtCardInfoItem *", false},
    {"EventItem", {"loyalty::IEventItem"}, "loyalty::IEventItem *", true},
    {"FormOptionsItem", {"loyalty::IFormOptionsItem"}, "loyalty::IFormOptionsItem *", true},
    {"CardholderInfoItem", {"loyalty::ICardholderInfoItem"}, "loyalty::ICardholderInfoItem *", true},
    {"AccStatementParams", {"loyalty::IAccStatementParams"}, "loyalty::IAccStatementParams *", true},
    {"AccStatementItem", {"loyalty::IAccStatementItem"}, "loyalty::IAccStatementItem *", true},
    {"OperSummaryItem", {"loyalty::IOperSummaryItem"}, "loyalty::IOperSummaryItem *", true},
    {"Deal", {"loyalty::IDeal(1.8)"}, "loyalty::IDeal *", true},
    {"DealType", {"loyalty::IDealType(1.8)"}, "loyalty::IDealType *", true},
    {"ConditionRule", {"loyalty::ICondRule(1.8)"}, "loyalty::ICondRule *", true},
    {"DiscountRule", {"loyalty::IDiscRule(1.8)"}, "loyalty::IDiscRule *", true},
    {"ProductGroup", {"loyalty::IProductGroup(1.8)"}, "loyalty::IProductGroup *", true},
    {"CalcParams", {"loyalty::ICalcParams(1.8)"}, "loyalty::ICalcParams *", true},
    {"IssuedDeal", {"loyalty::IIssuedDeal(1.8)"}, "loyalty::IIssuedDeal *", true},
    {"Extension", {"loyalty::IExtension(1.8)"}, "loyalty::IExtension *", true},
    {"Authentication", {"loyalty::IAuthentication"}, "loyalty::IAuthentication *", true},
    {"Transaction",
     {"loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo", "loyalty::IValidate",
      "loyalty::ITransaction(1.8)"},
     "loyalty::ITransaction *",
     true},
    {"AuthRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::IInfoRequest(1.11)", "loyalty::IAuthRequest(1.11)"},
     "loyalty::IAuthRequest *",
     true},
    {"RefundRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::IQueryInfo", "loyalty::IValidate", "loyalty::IInfoRequest(1.11)",
      "loyalty::IAuthRequest(1.11)", "loyalty::IRefundRequest(1.8)"},
     "loyalty::IRefundRequest *",
     true},
    {"AuthResponse",
     {"loyalty::IAuthResponse(1.8)", "loyalty::IAuthResponse(1.10)", "loyalty::ITransactionLinker(1.8)",
      "loyalty::IAuthResponse(1.11)"},
     "loyalty::IAuthResponse *",
     true},
    {"RefundResponse",
     {"loyalty::IAuthResponse(1.8)", "loyalty::IAuthResponse(1.11)", "loyalty::ITransactionLinker(1.8)",
      "loyalty::IRefundResponse(1.8)"},
     "loyalty::IRefundResponse *",
     true},
    {"AuthDealsRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::IAuthDealsRequest(1.8)", "loyalty::IAuthDealsRequest(1.10)",
      "loyalty::IAuthDealsRequest(1.11)"},
     "loyalty::IAuthDealsRequest *",
     true},
    {"InfoRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::IInfoRequest(1.8)", "loyalty::IInfoRequest(1.10)", "loyalty::IInfoRequest(1.11)"},
     "loyalty::IInfoRequest *",
     true},
    {"InfoDealsResponse",
     {"loyalty::ITransactionLinker(1.8)", "loyalty::IInfoDealsResponse(1.8)"},
     "loyalty::IInfoDealsResponse *",
     true},
    {"LinkRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::ILinkRequest(1.8)"},
     "loyalty::ILinkRequest *",
     true},
    {"ReplaceRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::IReplaceRequest(1.8)"},
     "loyalty::IReplaceRequest *",
     true},
    {"DirectRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::IDirectRequest(1.8)"},
     "loyalty::IDirectRequest *",
     true},
    {"IssueDealRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::IIssueDealRequest(1.8)"},
     "loyalty::IIssueDealRequest *",
     true},
    {"IssueDealResponse", {"loyalty::IIssueDealResponse(1.8)"}, "loyalty::IIssueDealResponse *", true},
    {"CardholderRequest",
     {"loyalty::ITransaction(1.8)", "loyalty::ITransactionID_V2", "loyalty::ISetCardMapper", "loyalty::IQueryInfo",
      "loyalty::IValidate", "loyalty::ICardholderRequest_V2"},
     "loyalty::ICardholderRequest *",
     true},
    {"TokenResponse", {"loyalty::ITokenResponse"}, "loyalty::ITokenResponse *", true},
};

// Each identifier leads to a part of the one object; the XML form only where
// the class has one; the script binding hands over the newest interface.
TEST_F(ItemLayout, IdentifiersAndScriptBinding)
{
    for (const Identity& identity : kIdentities) {
        SCOPED_TRACE(identity.object);
        SI<Interface> object = Create(identity.object);
        ASSERT_NE(nullptr, object.Get());
        ulmarsh::IObject* self = SI<ulmarsh::IObject>(object).Get();
        std::vector<const char*> ids = identity.interfaces;
        ids.insert(ids.end(),
                   {"ulmarsh::IPropertySet", "ulmarsh::IClonable", "IPythonObject", "ulmarsh::ISysObject_V7"});
        for (const char* id : ids) {
            SI<Interface> part = Part(object.Get(), id);
            ASSERT_NE(nullptr, part.Get()) << id;
            EXPECT_EQ(self, SI<ulmarsh::IObject>(part).Get()) << id;
        }
        EXPECT_EQ(identity.xmlForm, Part(object.Get(), "ulmarsh::ISerializible2Xml").Get() != nullptr);

        CBinder binder;
        const int before = object->AddRef() - 1;
        object->Release();
        EXPECT_EQ(-7, SI<IPythonObject>(object)->ExportToScript(&binder));
        EXPECT_EQ(identity.interfaces.back(), binder.id);
        EXPECT_EQ(identity.scriptType, binder.type);
        EXPECT_EQ(Part(object.Get(), binder.id.c_str()).Get(), binder.bound);
        EXPECT_EQ(before, object->AddRef() - 1);
        object->Release();
    }
}

}  // namespace
