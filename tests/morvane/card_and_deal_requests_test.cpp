// The coupon, information, link, replacement, direct points, deal issue and
// cardholder requests and the deals responses as the cash-register program
// reaches them: every operation of their interfaces in its slot (the link and
// replacement interfaces order theirs differently), the responses' answer for
// their authorisation part, the cardholder request's own card, Clear of each
// class, the class each reports, children that must be there, and forms saved
// and restored through the factory.
#include <string>
#include <vector>

#include "MorvaneXml.h"
#include "PropertySlots.h"
#include "acc_statement_params_interface.h"
#include "auth_deals_request_interface.h"
#include "cardholder_request_interface.h"
#include "clonable_interface.h"
#include "cond_rule_interface.h"
#include "deal_interface.h"
#include "deal_type_interface.h"
#include "direct_request_interface.h"
#include "disc_rule_interface.h"
#include "extension_interface.h"
#include "info_deals_response_interface.h"
#include "info_request_interface.h"
#include "issue_deal_request_interface.h"
#include "issue_deal_response_interface.h"
#include "link_request_interface.h"
#include "property_set_interface.h"
#include "property_wrapper.h"
#include "replace_request_interface.h"
#include "token_response_interface.h"
#include "validate_interface.h"
#include "support/TestSecrets.h"

using loyalty::ITransaction;
using ulmarsh::Interface;
using ulmarsh::IObjectCollection;
using ulmarsh::ISerializible2Xml;
using ulmarsh::SI;

namespace {

using Requests = MorvaneXmlKit;

// A property by name: the object's own first, then those of its embedded
// transaction part.
ulmarsh::IProperty* FindProperty(ulmarsh::IPropertySet* properties, const std::string& name)
{
    // Filled during the first pass and searched after it, so an own property wins over an embedded
    // one of the same name. Embedding is followed one level deep.
    std::vector<ulmarsh::IProperty*> embedded;
    for (unsigned i = 0; i < properties->GetCount(); ++i) {
        ulmarsh::IProperty* property = properties->GetProperty(i);
        // The name is read from CProperty, not from the interface. The cast is not checked, so
        // every property in the set must derive from that class.
        if (name == dynamic_cast<ulmarsh::CProperty*>(property)->GetName()) return property;
        // The embedded part has already been compared by its own name, so it can be found as a
        // property itself as well as searched for its contents.
        if (auto* part = dynamic_cast<ulmarsh::CEmbeddedProperty*>(property)) {
            for (ulmarsh::IProperty* inner : part->GetEmbeddedProperties().GetProperties()) embedded.push_back(inner);
        }
    }
    for (ulmarsh::IProperty* property : embedded) {
        if (name == dynamic_cast<ulmarsh::CProperty*>(property)->GetName()) return property;
    }
    return nullptr;
}

// One getter and setter pair of an interface, in slot order; child names the
// configured object the setter takes.
struct Pair
{
    // Decides which C++ type Write passes and Read expects behind the slot. It must match the
    // operation's real signature, because a call by slot gets no check from the compiler.
    Kind kind;
    const char* property;
    // NULL for plain values; for an object, the name under which the factory creates something the
    // setter accepts.
    const char* child;
};

Pair TextPair(const char* property)
{
    return {kText, property, nullptr};
}
Pair IntPair(const char* property)
{
    return {kInt, property, nullptr};
}
Pair ListPair(const char* property)
{
    // Lists are objects to the setter, so they are tested with a freshly created, empty
    // "Collection".
    return {kObject, property, "Collection"};
}

struct Slots
{
    const char* object;
    const char* interfaceId;
    // The position gives the slots: pair i has its getter in slot 2 * i and its setter in 2 * i +
    // 1. Inserting or reordering an entry therefore moves all later ones.
    std::vector<Pair> pairs;
};

// Every interface in kSlots begins with these two pairs: slots 0 and 1 for ClientID, 2 and 3 for
// ClientIDType.
const std::vector<Pair> kCard = {TextPair("ClientID"), IntPair("ClientIDType")};
const std::vector<Pair> kDeals18 = {TextPair("ClientID"), IntPair("ClientIDType"), ListPair("Deals")};
const std::vector<Pair> kDeals = {TextPair("ClientID"), IntPair("ClientIDType"), ListPair("Deals"),
                                  ListPair("Extensions")};
const std::vector<Pair> kInfo18 = {TextPair("ClientID"), IntPair("ClientIDType"), ListPair("Extensions"),
                                   ListPair("Cheque")};
// Repeats the four pairs of kInfo18 and adds two at the end: GetAccStatement in slots 8 and 9,
// AccStatementParams in 10 and 11.
const std::vector<Pair> kInfo110 = {TextPair("ClientID"),       IntPair("ClientIDType"),
                                    ListPair("Extensions"),     ListPair("Cheque"),
                                    IntPair("GetAccStatement"), {kObject, "AccStatementParams", "AccStatementParams"}};

// Takes pairs by value, so the shared lists stay as they are. Added to the six pairs of kInfo110,
// "Currency" becomes pair 6, in slots 12 and 13.
std::vector<Pair> Plus(std::vector<Pair> pairs, const std::vector<Pair>& more)
{
    pairs.insert(pairs.end(), more.begin(), more.end());
    return pairs;
}

// Copies the lists above while the program's static objects are set up, so it has to stay below
// them: within one source file, initialisation follows the order of definition.
const std::vector<Slots> kSlots = {
    {"AuthDealsRequest", "loyalty::IAuthDealsRequest(1.8)", kDeals18},
    {"AuthDealsRequest", "loyalty::IAuthDealsRequest(1.10)", kDeals},
    {"AuthDealsRequest", "loyalty::IAuthDealsRequest(1.11)", kDeals},
    {"InfoRequest", "loyalty::IInfoRequest(1.8)", kInfo18},
    {"InfoRequest", "loyalty::IInfoRequest(1.10)", kInfo110},
    {"InfoRequest", "loyalty::IInfoRequest(1.11)", Plus(kInfo110, {TextPair("Currency")})},
    {"LinkRequest", "loyalty::ILinkRequest(1.8)",
     Plus(kCard, {ListPair("Extensions"), TextPair("LinkID"), IntPair("LinkIDType")})},
    {"ReplaceRequest", "loyalty::IReplaceRequest(1.8)",
     Plus(kCard, {TextPair("OldClientID"), IntPair("OldClientIDType"), ListPair("Extensions")})},
    {"DirectRequest", "loyalty::IDirectRequest(1.8)",
     Plus(kCard, {{kInt64, "Amount", nullptr}, {kInt64, "PromoID", nullptr}, ListPair("Extensions")})},
    {"IssueDealRequest", "loyalty::IIssueDealRequest(1.8)",
     Plus(kCard, {{kObject, "Deal", "IssuedDeal"}, ListPair("Extensions")})},
    {"CardholderRequest", "loyalty::ICardholderRequest_V2",
     Plus(kCard, {ListPair("CardholderInfo"),
                  IntPair("GetCardholder"),
                  IntPair("GetAccStatement"),
                  {kObject, "AccStatementParams", "AccStatementParams"},
                  ListPair("Extensions"),
                  ListPair("FormOptions")})},
};

// A value set through each setter's slot is read by the getter's slot and
// stored in the property of that name.
TEST_F(Requests, EveryOperationInItsSlot)
{
    for (const Slots& slots : kSlots) {
        SCOPED_TRACE(std::string(slots.object) + " as " + slots.interfaceId);
        SI<Interface> object = host.Create<Interface>(slots.object);
        ASSERT_NE(nullptr, object.Get());
        // The slots are counted in the table of this very interface, so the pointer must be the
        // one QueryInterface gives for its identifier.
        SI<Interface> typed = Part(object.Get(), slots.interfaceId);
        ASSERT_NE(nullptr, typed.Get());
        void* iface = typed.Get();
        // Taken from the object itself, to look at the stored values by a way that does not pass
        // through the interface under test.
        SI<ulmarsh::IPropertySet> properties(object);
        for (size_t i = 0; i < slots.pairs.size(); ++i) {
            const Pair& pair = slots.pairs[i];
            SCOPED_TRACE(pair.property);
            const int index = static_cast<int>(i);
            // Stays empty for plain values, where Write ignores it.
            SI<Interface> child;
            if (pair.kind == kObject) child = host.Create<Interface>(pair.child);
            // Most values depend on the index, so two swapped slots of one kind show up: in the
            // link request ClientIDType (pair 1) gets 101 and LinkIDType (pair 4) gets 104.
            const std::string value = Write(iface, index, pair.kind, child.Get());
            if (pair.kind == kObject) {
                // Read only says "held" for an object, so its identity is checked here. Both sides
                // are converted to IObject first, because pointers to different interface parts of
                // one object can differ.
                EXPECT_EQ(SI<ulmarsh::IObject>(child).Get(),
                          SI<ulmarsh::IObject>(CallOperation<Interface*>(iface, 2 * index)).Get());
            }
            EXPECT_EQ(value, Read(iface, index, pair.kind));
            ulmarsh::IProperty* property = FindProperty(properties.Get(), pair.property);
            ASSERT_NE(nullptr, property);
            // Getter and setter could agree with each other and still use the wrong field; the
            // property found by name rules that out.
            EXPECT_EQ(value, Stored(property));
        }
    }
}

// The link and replacement interfaces' Clear (their eleventh operation)
// empties the second card and the transaction.
TEST_F(Requests, SecondCardClearedBySlot)
{
    for (const char* id : {"loyalty::ILinkRequest(1.8)", "loyalty::IReplaceRequest(1.8)"}) {
        SCOPED_TRACE(id);
        // Picks the class to create and the slot numbers below, as the two interfaces place the
        // second card differently.
        const bool link = std::string(id).find("Link") != std::string::npos;
        SI<ITransaction> request = host.Create<ITransaction>(link ? "LinkRequest" : "ReplaceRequest");
        request->SetTerminal("T-01");
        SI<Interface> typed = Part(request.Get(), id);
        // Integer setters take a pointer, so the value needs a variable to live in.
        const int type = 5;
        // LinkID is pair 3, so its setter is 2 * 3 + 1 = 7; OldClientID is pair 2, which gives 5.
        // The type follows one pair later, in slot 9 or 7.
        CallOperation<void>(typed.Get(), link ? 7 : 5, test_support::kOtherCardNumber);
        CallOperation<void>(typed.Get(), link ? 9 : 7, &type);
        // Both interfaces have five pairs, which fill slots 0 to 9, so Clear comes next.
        CallOperation<void>(typed.Get(), 10);
        EXPECT_STREQ("", CallOperation<const char*>(typed.Get(), link ? 6 : 4));
        EXPECT_EQ(0, *CallOperation<const int*>(typed.Get(), link ? 8 : 6));
        EXPECT_STREQ("", request->GetTerminal());
    }
}

// Both deals responses answer "loyalty::IAuthResponse(1.11)" with their
// AuthResp child, and nothing without one; their own interface is their own.
TEST_F(Requests, ResponsesHandOutTheirAuthorisationPart)
{
    for (const char* name : {"InfoDealsResponse", "IssueDealResponse"}) {
        SCOPED_TRACE(name);
        SI<Interface> response = host.Create<Interface>(name);
        ASSERT_NE(nullptr, response.Get());
        // The temporary smart pointer is gone after this line; the raw pointer stays good because
        // response still holds the object.
        ulmarsh::IPropertySet* properties = SI<ulmarsh::IPropertySet>(response).Get();
        auto* authResp = dynamic_cast<ulmarsh::CObjectPropertyBase*>(FindProperty(properties, "AuthResp"));
        // A new response already has its authorisation part, without the test setting one.
        ASSERT_NE(nullptr, authResp->GetChild());

        SI<Interface> answered = Part(response.Get(), loyalty::IAuthResponse::IID);
        ASSERT_NE(nullptr, answered.Get());
        // The answer is the child object itself, not a copy and not the response.
        EXPECT_EQ(SI<ulmarsh::IObject>(authResp->GetChild()).Get(), SI<ulmarsh::IObject>(answered).Get());
        // The older identifier is not answered, even while the child is present.
        EXPECT_EQ(nullptr, Part(response.Get(), "loyalty::IAuthResponse(1.8)").Get());
        const char* own = std::string(name) == "InfoDealsResponse" ? loyalty::IInfoDealsResponse::IID
                                                                   : loyalty::IIssueDealResponse::IID;
        // Asking for the response's own interface must lead back to the response, not on to the
        // child.
        EXPECT_EQ(SI<ulmarsh::IObject>(response).Get(), SI<ulmarsh::IObject>(Part(response.Get(), own)).Get());

        // With the child taken away the same query finds nothing, so the answer follows the child
        // held at the time of asking.
        authResp->SetChild(nullptr);
        EXPECT_EQ(nullptr, Part(response.Get(), loyalty::IAuthResponse::IID).Get());
    }
}

// The card set through ITransaction is the cardholder request's own: read
// through its interface, validated, written, and kept by Clear.
TEST_F(Requests, CardholderCardIsItsOwn)
{
    SI<ITransaction> transaction = host.Create<ITransaction>("CardholderRequest");
    SI<loyalty::ICardholderRequest> request(transaction);
    transaction->SetClientID("79001234567");
    transaction->SetClientIDType(9);
    // Set through one interface and read through the other: both must work on a single card.
    EXPECT_STREQ("79001234567", request->GetClientID());
    EXPECT_EQ(9, request->GetClientIDType());

    // The validator requires these three of a request, so without them the NULL expected below
    // would not come.
    transaction->SetTerminal("T-01");
    transaction->SetLocation("Shop-5");
    transaction->SetPartnerID(42);
    SI<loyalty::IValidator> validator = host.Create<loyalty::IValidator>("Validator");
    // NULL means that no error was found; otherwise Validate gives the message.
    EXPECT_EQ(nullptr, SI<loyalty::IValidate>(transaction)->Validate(validator.Get()));
    // Written through the cardholder interface this time, and the transaction's validation must
    // notice it.
    request->SetClientID("7");
    EXPECT_STREQ("Неверное значение [clientid]", SI<loyalty::IValidate>(transaction)->Validate(validator.Get()));

    transaction->Clear();
    // Clear empties the terminal but leaves the card, here the rejected "7" with type 9, since the
    // card belongs to the cardholder request.
    EXPECT_STREQ("7", transaction->GetClientID());
    EXPECT_EQ(9, request->GetClientIDType());
    EXPECT_STREQ("", transaction->GetTerminal());
}

// The coupon request's property set is the transaction and the deals; a
// clone holds a clone of the deals.
TEST_F(Requests, CouponRequestPropertiesAndClone)
{
    SI<loyalty::IAuthDealsRequest> request = host.Create<loyalty::IAuthDealsRequest>("AuthDealsRequest");
    SI<ITransaction>(request)->SetTerminal("T-01");
    SI<loyalty::IDeal> deal = host.Create<loyalty::IDeal>("Deal");
    // Above 2147483647, the largest signed 32-bit number, so an identifier squeezed into such a
    // field on the way to the clone would come back changed.
    deal->SetID(4000000000LL);
    request->GetDeals()->Add(deal.Get());

    SI<ulmarsh::IPropertySet> properties(request);
    // Stops the test before the fixed indexes 0 and 1 are used on a shorter set.
    ASSERT_EQ(2u, properties->GetCount());
    EXPECT_STREQ("Transaction", dynamic_cast<ulmarsh::CProperty*>(properties->GetProperty(0))->GetName());
    EXPECT_STREQ("Deals", dynamic_cast<ulmarsh::CProperty*>(properties->GetProperty(1))->GetName());

    SI<loyalty::IAuthDealsRequest> clone(SI<ulmarsh::IClonable>(request)->Clone());
    ASSERT_NE(nullptr, clone.Get());
    EXPECT_STREQ("T-01", SI<ITransaction>(clone)->GetTerminal());
    // The clone must own a separate list. Sharing the request's list would pass the count check
    // below, yet changes to one would then reach the other.
    ASSERT_NE(request->GetDeals(), clone->GetDeals());
    ASSERT_EQ(1, clone->GetDeals()->GetCount());
    SI<loyalty::IDeal> cloned(clone->GetDeals()->GetAt(0));
    // A new list could still hold the same deal, so the element is compared too: another object
    // with an equal identifier.
    EXPECT_NE(deal.Get(), cloned.Get());
    EXPECT_EQ(4000000000LL, cloned->GetID());
}

// Every class reports its own type identifier through IObject too, so the
// factory clones an unnamed request as what it is.
TEST_F(Requests, ClassIdentifiers)
{
    const std::pair<const char*, const char*> classes[] = {
        {"AuthDealsRequest", "3ABFBFD3-51C0-4b24-8417-92B8E49A2164"},
        {"InfoRequest", "041C0E18-7BCF-4624-B2DB-43ACEF4C3E41"},
        {"InfoDealsResponse", "1F5A02EA-BA38-49d1-ACE8-CA8CE0F46625"},
        {"LinkRequest", "3CA7E4CC-0A26-4579-A50A-3214CEC54B8C"},
        {"ReplaceRequest", "6152C8DC-56F7-4616-90F8-0C4086E870CA"},
        {"DirectRequest", "A1795635-4C6B-4b0e-9CC3-42A4D076AA25"},
        {"IssueDealRequest", "F2EDB483-A5C7-4e11-8FE3-FB36F352A0EA"},
        {"IssueDealResponse", "60EDC962-C047-4798-B33C-242E4CBEE012"},
        {"CardholderRequest", "773D8ABC-CD41-414c-A96D-1764B431484D"},
        {"TokenResponse", "0EF0D78B-D382-4916-94AD-0443996E56AA"},
    };
    for (const auto& [name, typeId] : classes) {
        SCOPED_TRACE(name);
        SI<Interface> object = host.Create<Interface>(name);
        // IObject and ISerializible2Xml each offer GetClassId, and both must name the concrete
        // class.
        EXPECT_STREQ(typeId, SI<ulmarsh::IObject>(object)->GetClassId());
        EXPECT_STREQ(typeId, SI<ISerializible2Xml>(object)->GetClassId());
    }
    SI<loyalty::ITokenResponse> token = host.Create<loyalty::ITokenResponse>("TokenResponse");
    // A token response nobody has filled starts with status 0 and empty texts, not NULL ones.
    EXPECT_EQ(0, token->GetStatus());
    EXPECT_STREQ("", token->GetStatusDesc());
    EXPECT_STREQ("", token->GetValidThrough());
}

// What each class's Clear empties and what it keeps.
TEST_F(Requests, ClearOfEachClass)
{
    SI<loyalty::IAuthDealsRequest> deals = host.Create<loyalty::IAuthDealsRequest>("AuthDealsRequest");
    deals->GetDeals()->Add(host.Create<Interface>("Deal").Get());
    SI<loyalty::IInfoRequest> info = host.Create<loyalty::IInfoRequest>("InfoRequest");
    info->GetCheque()->Add(host.Create<Interface>("ChequeItem").Get());
    info->SetGetAccStatement(1);
    info->SetCurrency("643");
    SI<loyalty::IDirectRequest> direct = host.Create<loyalty::IDirectRequest>("DirectRequest");
    direct->SetAmount(-5);
    direct->SetPromoID(12);
    SI<loyalty::IIssueDealRequest> issue = host.Create<loyalty::IIssueDealRequest>("IssueDealRequest");
    // Remembered without a reference of its own, to see after Clear that the request still holds
    // the same deal.
    loyalty::IIssuedDeal* issued = issue->GetDeal();
    // The temporary smart pointers end before the loop body runs; the four requests declared above
    // keep the objects alive.
    for (ITransaction* transaction : {SI<ITransaction>(deals).Get(), SI<ITransaction>(info).Get(),
                                      SI<ITransaction>(direct).Get(), SI<ITransaction>(issue).Get()}) {
        transaction->SetTerminal("T-01");
        // Called through ITransaction on purpose: the terminal goes, and the checks after the loop
        // show that each class's own values stay.
        transaction->Clear();
        EXPECT_STREQ("", transaction->GetTerminal());
    }
    // The lists keep their one element, unlike those of the deals response further down.
    EXPECT_EQ(1, deals->GetDeals()->GetCount());
    EXPECT_EQ(1, info->GetCheque()->GetCount());
    EXPECT_EQ(1, info->GetGetAccStatement());
    EXPECT_STREQ("643", info->GetCurrency());
    EXPECT_EQ(-5, direct->GetAmount());
    EXPECT_EQ(12, direct->GetPromoID());
    EXPECT_EQ(issued, issue->GetDeal());

    SI<loyalty::IInfoDealsResponse> infoDeals = host.Create<loyalty::IInfoDealsResponse>("InfoDealsResponse");
    infoDeals->GetDeals()->Add(host.Create<Interface>("Deal").Get());
    infoDeals->GetDealTypes()->Add(host.Create<Interface>("DealType").Get());
    infoDeals->GetAuthResp()->SetStatus(0);
    infoDeals->Clear();
    // Here Clear does empty the object's own lists, both the deals and the deal types.
    EXPECT_EQ(0, infoDeals->GetDeals()->GetCount());
    EXPECT_EQ(0, infoDeals->GetDealTypes()->GetCount());
    EXPECT_EQ(0, infoDeals->GetAuthResp()->GetStatus()) << "AuthResp kept";

    SI<loyalty::IIssueDealResponse> issued2 = host.Create<loyalty::IIssueDealResponse>("IssueDealResponse");
    SI<loyalty::IDeal> deal = host.Create<loyalty::IDeal>("Deal");
    issued2->SetDeal(deal.Get());
    issued2->GetAuthResp()->SetStatus(0);
    issued2->Clear();
    // The deal response keeps its deal, and it is the same object, not an emptied replacement.
    EXPECT_EQ(deal.Get(), issued2->GetDeal());
    EXPECT_EQ(0, issued2->GetAuthResp()->GetStatus());
}

// A child the validation or Clear needs and that is missing raises the
// framework's -401 to the caller.
TEST_F(Requests, MissingChildRaises401)
{
    SI<loyalty::IValidator> validator = host.Create<loyalty::IValidator>("Validator");
    // Gives the code of a framework exception, or 0 when none was thrown. The message that
    // Validate returns is dropped, so 0 does not mean that the request is valid.
    const auto validate = [&](Interface* request) {
        try {
            SI<loyalty::IValidate>(request)->Validate(validator.Get());
        } catch (const ulmarsh::CException& e) {
            return e.GetCode();
        }
        return 0;
    };
    SI<loyalty::IIssueDealRequest> issue = host.Create<loyalty::IIssueDealRequest>("IssueDealRequest");
    // The request has no terminal, location or partner yet, and the missing deal must raise the
    // code all the same.
    issue->SetDeal(nullptr);
    EXPECT_EQ(ulmarsh::kErrNullInterface, validate(issue.Get()));

    SI<loyalty::IAuthDealsRequest> deals = host.Create<loyalty::IAuthDealsRequest>("AuthDealsRequest");
    deals->SetDeals(nullptr);
    EXPECT_EQ(ulmarsh::kErrNullInterface, validate(deals.Get()));

    // The cardholder request's lists are looked at after a valid transaction.
    SI<loyalty::ICardholderRequest> cardholder = host.Create<loyalty::ICardholderRequest>("CardholderRequest");
    SI<ITransaction> transaction(cardholder);
    // These five values make the transaction valid, so validation gets past it and reaches the
    // lists.
    transaction->SetTerminal("T-01");
    transaction->SetLocation("Shop-5");
    transaction->SetPartnerID(42);
    transaction->SetClientIDType(9);
    transaction->SetClientID("79001234567");
    // Missing from here on, which goes unnoticed until there is cardholder data.
    cardholder->SetFormOptions(nullptr);
    EXPECT_EQ(0, validate(cardholder.Get())) << "no data, so no options looked at";
    // One item is enough to make validation turn to the form options, which are still NULL.
    cardholder->GetCardholderInfo()->Add(host.Create<Interface>("CardholderInfoItem").Get());
    EXPECT_EQ(ulmarsh::kErrNullInterface, validate(cardholder.Get()));
    cardholder->SetCardholderInfo(nullptr);
    EXPECT_EQ(ulmarsh::kErrNullInterface, validate(cardholder.Get()));

    SI<loyalty::IInfoDealsResponse> response = host.Create<loyalty::IInfoDealsResponse>("InfoDealsResponse");
    // Clear empties this list, so it needs one to be there; with NULL it must throw rather than
    // skip it.
    response->SetDealTypes(nullptr);
    EXPECT_THROW(response->Clear(), ulmarsh::CException);
}

// A replacement request saved and restored keeps the old card and every
// transaction value.
TEST_F(Requests, ReplacementKeepsOldCardAndTransaction)
{
    SI<loyalty::IReplaceRequest> request = host.Create<loyalty::IReplaceRequest>("ReplaceRequest");
    SI<ITransaction> transaction(request);
    transaction->SetTerminal("T-01");
    transaction->SetLocation("Shop 5");
    // Too large for 32 bits, so the partner number must stay 64 bits wide both in the XML and on
    // reading it back.
    transaction->SetPartnerID(1234567890123LL);
    transaction->SetClientID(test_support::kCardNumber);
    transaction->SetClientIDType(5);
    request->SetOldClientID(test_support::kOtherCardNumber);
    request->SetOldClientIDType(5);
    SI<loyalty::IExtension> extension = host.Create<loyalty::IExtension>("Extension");
    extension->SetType("ClientSoftInfo");
    // Added through the transaction and counted at the end through the replacement interface, as
    // both lead to the same list.
    transaction->GetExtensions()->Add(extension.Get());
    // The test never sets the identifier or the time, so it copies what the request reports before
    // saving; the restored object must show these and not new ones of its own.
    const std::string id = transaction->GetID();
    const std::string dateTime = transaction->GetDateTime();

    // Save's default flags of 0 keep the envelope with the class identifier. The text is then
    // parsed afresh, so nothing but the XML links the two objects.
    SI<loyalty::IReplaceRequest> restored(Restore(Save("ReplaceRequest", SI<ISerializible2Xml>(request).Get())));
    ASSERT_NE(nullptr, restored.Get());
    SI<ITransaction> restoredTransaction(restored);
    EXPECT_STREQ(test_support::kOtherCardNumber, restored->GetOldClientID());
    EXPECT_EQ(5, restored->GetOldClientIDType());
    EXPECT_EQ(id, restoredTransaction->GetID());
    EXPECT_EQ(dateTime, restoredTransaction->GetDateTime());
    EXPECT_STREQ("T-01", restoredTransaction->GetTerminal());
    EXPECT_STREQ("Shop 5", restoredTransaction->GetLocation());
    EXPECT_EQ(1234567890123LL, restoredTransaction->GetPartnerID());
    // Set through ITransaction before saving and read here through IReplaceRequest, next to the
    // old card, so the two cards must not be mixed up.
    EXPECT_STREQ(test_support::kCardNumber, restored->GetClientID());
    EXPECT_EQ(5, restored->GetClientIDType());
    ASSERT_EQ(1, restored->GetExtensions()->GetCount());
}

// An information request read from a form without "AccStatementParams"
// keeps the parameters it holds.
TEST_F(Requests, InformationRequestKeepsItsStatementParameters)
{
    SI<loyalty::IInfoRequest> request = host.Create<loyalty::IInfoRequest>("InfoRequest");
    // Kept to compare with the pointer after loading: equal pointers mean that the object was left
    // in place.
    loyalty::IAccStatementParams* params = request->GetAccStatementParams();
    params->SetCountLimit(77);
    SI<ulmarsh::IXml> xml = host.Create<ulmarsh::IXml>("XmlView");
    // Written by hand without "AccStatementParams". It is loaded into the existing request, since
    // an object newly made by the factory would have no earlier parameters to keep.
    ASSERT_EQ(0, xml->LoadFromString("<InfoRequest GetAccStatement=\"1\"><Transaction terminal=\"T-01\"/><Cheque/>"
                                     "</InfoRequest>"));
    EXPECT_EQ(0, SI<ISerializible2Xml>(request)->LoadFromXml(xml.Get()));
    EXPECT_EQ(params, request->GetAccStatementParams());
    // The limit of 77 must survive too, so the parameters are neither replaced nor reset.
    EXPECT_EQ(77, params->GetCountLimit());
    // This value and the terminal come from the form, which shows that it was really read and that
    // the parameters were not kept just because loading did nothing.
    EXPECT_EQ(1, request->GetGetAccStatement());
    EXPECT_STREQ("T-01", SI<ITransaction>(request)->GetTerminal());
}

// A deals response saved and restored keeps its deal types with their rules.
TEST_F(Requests, DealsResponseKeepsDealTypeRules)
{
    SI<loyalty::IInfoDealsResponse> response = host.Create<loyalty::IInfoDealsResponse>("InfoDealsResponse");
    SI<loyalty::IDealType> dealType = host.Create<loyalty::IDealType>("DealType");
    // Cyrillic text, so the name also shows that the encoding survives saving and parsing.
    dealType->SetName("Два по цене одного");
    SI<loyalty::ICondRule> condition = host.Create<loyalty::ICondRule>("ConditionRule");
    // A double holds 2.0 exactly and the text form does not round it, so the check below can ask
    // for equality.
    condition->SetMinQnt(2.0);
    dealType->GetCondRules()->Add(condition.Get());
    SI<loyalty::IDiscRule> discount = host.Create<loyalty::IDiscRule>("DiscountRule");
    discount->SetProdGrpUse("ANY");
    dealType->GetDiscRules()->Add(discount.Get());
    // The rules were added to the deal type and not to the response, so saving has to go down two
    // levels of lists to reach them.
    response->GetDealTypes()->Add(dealType.Get());

    SI<loyalty::IInfoDealsResponse> restored(Restore(Save("InfoDealsResponse", SI<ISerializible2Xml>(response).Get())));
    ASSERT_NE(nullptr, restored.Get());
    ASSERT_EQ(1, restored->GetDealTypes()->GetCount());
    SI<loyalty::IDealType> restoredType(restored->GetDealTypes()->GetAt(0));
    // An element of another class would not give this interface, so the check also covers what the
    // list element was restored as.
    ASSERT_NE(nullptr, restoredType.Get());
    EXPECT_STREQ("Два по цене одного", restoredType->GetName());
    ASSERT_EQ(1, restoredType->GetCondRules()->GetCount());
    EXPECT_EQ(2.0, SI<loyalty::ICondRule>(restoredType->GetCondRules()->GetAt(0))->GetMinQnt());
    ASSERT_EQ(1, restoredType->GetDiscRules()->GetCount());
    EXPECT_STREQ("ANY", SI<loyalty::IDiscRule>(restoredType->GetDiscRules()->GetAt(0))->GetProdGrpUse());
    // Never touched by the test, yet the restored response must have its authorisation part.
    EXPECT_NE(nullptr, restored->GetAuthResp());
}

}  // namespace
