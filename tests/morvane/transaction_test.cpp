// The transaction part of every request: its identifier and date-time, the
// card data its logged form hides, clearing and copying; what the core asks
// of each request; the response's interface versions and extensions.
#include <regex>
#include <string>
#include <vector>

#include "MorvaneXml.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"
#include "card_mapper_interface.h"
#include "extension_interface.h"
#include "payment_item_interface.h"
#include "query_info_interface.h"
#include "refund_request_interface.h"
#include "set_card_mapper_interface.h"
#include "support/CallBySlot.h"
#include "transaction_interface.h"
#include "support/TestSecrets.h"

using loyalty::IAuthRequest;
using loyalty::ITransaction;
using test_support::CallOperation;
using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

namespace {

using Transaction = MorvaneXmlKit;

TEST_F(Transaction, IdentifierMadeOnFirstReadAndLoggedOnce)
{
    SI<ITransaction> transaction = host.Create<ITransaction>("Transaction");
    // The first read makes the identifier and logs it. It is copied into a string so that the
    // later comparison does not depend on the object's own buffer.
    const std::string id = transaction->GetID();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9]{17}X[0-9A-F]{16}"))) << id;
    EXPECT_EQ(id, transaction->GetID());
    // Two reads have taken place by now, and one message shows that the second returned the stored
    // value.
    EXPECT_EQ(1, log.Count("Обновление данных транзакции ID: " + id, ulmarsh::LOG_INF)) << log.All();
    EXPECT_TRUE(std::regex_match(std::string(transaction->GetDateTime()), std::regex("[0-9]{14}")));
    EXPECT_EQ(1, log.Count("Обновление данных транзакции DateTime: ", ulmarsh::LOG_INF));
}

// Reset (and SetID(NULL)) makes the next read give another identifier, also
// within one millisecond.
TEST_F(Transaction, ResetGivesAnotherIdentifier)
{
    SI<ITransaction> transaction = host.Create<ITransaction>("Transaction");
    // A second interface of the same object, so a reset through it acts on what transaction reads.
    SI<loyalty::ITransactionID> reset(transaction);
    std::string previous = transaction->GetID();
    // Fifty rounds without a pause put many reads into the same millisecond, where the time alone
    // could not tell two identifiers apart. Neighbours are compared, not the whole series.
    for (int i = 0; i < 50; ++i) {
        reset->ResetTransactionID();
        const std::string next = transaction->GetID();
        ASSERT_NE(previous, next);
        previous = next;
    }
    transaction->SetID(nullptr);
    EXPECT_NE(previous, transaction->GetID());
    // One first read, 50 in the loop and one after SetID(nullptr) make 52. The resets themselves
    // add no such message.
    EXPECT_EQ(52, log.Count("Обновление данных транзакции ID: "));
}

// The XML form's client identifier and type, with flags 0 (stored) and 3
// (logged), with or without a mapper that maps every card number.
struct MaskCase
{
    int type;
    const char* clientId;
    bool mapper;
    int flags;
    // The expected text, or the word "mapped", which the test replaces with the digest it got from
    // the mapper.
    const char* written;
    int writtenType;
};

using test_support::kTrack1WithName;
using test_support::kTrack2Bare;
const char* const kHash = "ABCDEF0123:0123456789";

TEST_F(Transaction, ClientIdentifierAsWritten)
{
    // With flags 3, types 1, 3 and 7 show just their last four characters, type 5 also the first
    // six if it is long enough, and type 2 hides all after the "=". Types 4, 6, 8 and 9 are
    // written in full. With flags 0 nothing is hidden.
    const MaskCase cases[] = {
        {1, kTrack1WithName, false, 0, kTrack1WithName, 1},
        {1, kTrack1WithName, false, 3, "***********************************101?", 1},
        {1, "ABCD", false, 3, "ABCD", 1},
        {2, kTrack2Bare, false, 0, kTrack2Bare, 2},
        {2, kTrack2Bare, false, 3, "411111******1111=********************", 2},
        {3, test_support::kShortTrack3, false, 3, "******************8=99", 3},
        {4, "2900000000017", false, 3, "2900000000017", 4},
        {5, test_support::kCardNumber, false, 0, test_support::kCardNumber, 5},
        {5, test_support::kCardNumber, false, 3, "411111******1111", 5},
        {6, kHash, false, 3, kHash, 6},
        {7, test_support::kCardData, false, 3, "************************************6789", 7},
        {8, "CH-000123", false, 3, "CH-000123", 8},
        {9, "79001234567", false, 3, "79001234567", 9},
        // The four examples of the hiding rule, their track tails now hidden.
        {5, "ABCDEFGHIJKLMNOP", false, 3, "ABCDEF******MNOP", 5},
        {2, "ABCDEFGHIJKLMNOP=QRSTUVWXYZabcdefghij", false, 3, "ABCDEF******MNOP=********************", 2},
        {5, "ABCDEFGH", false, 3, "****EFGH", 5},
        {5, "ABCD", false, 3, "ABCD", 5},
        // Mapped: the digests with type 6, never hidden; a type the mapper
        // leaves alone is hidden as without one.
        {5, test_support::kCardNumber, true, 0, "mapped", 6},
        {5, test_support::kCardNumber, true, 3, "mapped", 6},
        {2, kTrack2Bare, true, 3, "mapped", 6},
        {1, kTrack1WithName, true, 3, "***********************************101?", 1},
    };
    SI<loyalty::ICardMapper> mapper = host.Create<loyalty::ICardMapper>("CardMapper");
    mapper->AddPrefix("");
    char mapped[128] = {};
    // The expected digest comes from the mapper itself, for the plain card number as type 5. The
    // mapped track 2 case expects this same digest, so a card must give one result whether it was
    // read as a number or as track 2.
    ASSERT_TRUE(mapper->Map(test_support::kCardNumber, 5, mapped));
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(std::string(c.clientId) + " type " + std::to_string(c.type) + " flags " + std::to_string(c.flags) +
                     (c.mapper ? " mapped" : ""));
        // A new object for each case, so that no mapper or identifier is left over from the case
        // before.
        SI<ITransaction> transaction = host.Create<ITransaction>("Transaction");
        transaction->SetClientID(c.clientId);
        transaction->SetClientIDType(c.type);
        if (c.mapper) SI<loyalty::ISetCardMapper>(transaction)->SetCardMapper(mapper.Get());
        SI<IXml> xml = host.Create<IXml>("XmlView");
        xml->SetRootName("Transaction");
        ASSERT_EQ(0, SI<ISerializible2Xml>(transaction)->SaveToXml(xml.Get(), c.flags));
        EXPECT_STREQ(std::string(c.written) == "mapped" ? mapped : c.written, xml->GetString("clientid"));
        EXPECT_STREQ(std::to_string(c.writtenType).c_str(), xml->GetString("clientidtype"));
        // Mapping and hiding touch the written form alone. If saving changed the object, a later
        // save with other flags would start from altered data.
        EXPECT_STREQ(c.clientId, transaction->GetClientID()) << "the object keeps its own";
        EXPECT_EQ(c.type, transaction->GetClientIDType());
    }
}

// Clear empties every field but keeps the mapper and the (emptied)
// extensions collection; Clear of each request goes on with its own fields.
TEST_F(Transaction, ClearOfEachClass)
{
    SI<loyalty::ICardMapper> mapper = host.Create<loyalty::ICardMapper>("CardMapper");
    mapper->AddPrefix("");
    // The same steps run for three classes, and the interface queries below decide which extra
    // fields are filled and checked.
    for (const char* name : {"Transaction", "AuthRequest", "RefundRequest"}) {
        SCOPED_TRACE(name);
        SI<ITransaction> transaction = host.Create<ITransaction>(name);
        SI<loyalty::ISetCardMapper>(transaction)->SetCardMapper(mapper.Get());
        transaction->SetTerminal("T");
        transaction->SetLocation("L");
        transaction->SetPartnerID(7);
        transaction->SetClientID(test_support::kCardNumber);
        transaction->SetClientIDType(5);
        // Kept as a bare pointer to compare after Clear: the same collection must still be there,
        // with its items gone.
        ulmarsh::IObjectCollection* extensions = transaction->GetExtensions();
        extensions->Add(host.Create<ulmarsh::Interface>("Extension").Get());
        // Reading it makes the identifier, so that Clear has one to drop. The read after Clear
        // must then give a different one.
        const std::string id = transaction->GetID();
        SI<IAuthRequest> request(transaction);
        // A class without this interface gives a null pointer here, so a plain Transaction skips
        // the request's own fields. The same test guards the refund fields.
        if (request.Get() != nullptr) {
            request->SetAmount(100);
            request->GetPayment()->Add(host.Create<ulmarsh::Interface>("PaymentItem").Get());
            request->GetCheque()->Add(host.Create<ulmarsh::Interface>("ChequeItem").Get());
            request->GetAuthentication()->SetPurchaseId("P");
            request->GetAuthentication()->SetToken("T");
        }
        SI<loyalty::IRefundRequest> refund(transaction);
        if (refund.Get() != nullptr) {
            refund->SetOrigID("O");
            refund->SetOrigPartnerID(3);
        }

        transaction->Clear();
        EXPECT_STREQ("", transaction->GetTerminal());
        EXPECT_STREQ("", transaction->GetLocation());
        EXPECT_EQ(0, transaction->GetPartnerID());
        EXPECT_STREQ("", transaction->GetClientID());
        EXPECT_EQ(0, transaction->GetClientIDType());
        EXPECT_EQ(extensions, transaction->GetExtensions());
        EXPECT_EQ(0, extensions->GetCount());
        EXPECT_NE(id, transaction->GetID());
        if (request.Get() != nullptr) {
            EXPECT_EQ(0, request->GetAmount());
            // Clear leaves the currency empty and does not put a default in its place.
            EXPECT_STREQ("", request->GetCurrency()) << "not 643";
            EXPECT_EQ(0, request->GetPayment()->GetCount());
            EXPECT_EQ(0, request->GetCheque()->GetCount());
            EXPECT_STREQ("", request->GetAuthentication()->GetPurchaseId());
            EXPECT_STREQ("", request->GetAuthentication()->GetToken());
        }
        if (refund.Get() != nullptr) {
            EXPECT_STREQ("", refund->GetOrigID());
            EXPECT_EQ(0, refund->GetOrigPartnerID());
        }
        // The mapper stays: the form carries the mapped identifier.
        transaction->SetClientID(test_support::kCardNumber);
        transaction->SetClientIDType(5);
        SI<IXml> xml = host.Create<IXml>("XmlView");
        xml->SetRootName("T");
        ASSERT_EQ(0, SI<ISerializible2Xml>(transaction)->SaveToXml(xml.Get(), 0));
        // A request's transaction part stands in its own element.
        for (const char* nested : {"AuthRequest", "Transaction"}) xml->FirstChild(nested);
        // The type was set to 5 again after Clear, so a 6 in the form can come only from a mapper
        // that Clear left in place. The loop above steps down as far as the class nests its parts,
        // so one check serves the three layouts.
        EXPECT_STREQ("6", xml->GetString("clientidtype"));
    }
}

// A copy holds the values, a clone of the extensions and the same mapper.
TEST_F(Transaction, CreateCopy)
{
    // Both classes are copied through ITransaction, and the same class identifier is expected of
    // either copy: copying an AuthRequest gives its transaction part, not another request.
    for (const char* name : {"Transaction", "AuthRequest"}) {
        SCOPED_TRACE(name);
        SI<loyalty::ICardMapper> mapper = host.Create<loyalty::ICardMapper>("CardMapper");
        mapper->AddPrefix("");
        SI<ITransaction> transaction = host.Create<ITransaction>(name);
        SI<loyalty::ISetCardMapper>(transaction)->SetCardMapper(mapper.Get());
        transaction->SetTerminal("T-01");
        transaction->SetLocation("Shop 5");
        transaction->SetPartnerID(42);
        transaction->SetClientID(test_support::kCardNumber);
        transaction->SetClientIDType(5);
        SI<loyalty::IExtension> extension = host.Create<loyalty::IExtension>("Extension");
        extension->SetType("ClientSoftInfo");
        extension->AddParam("version", "1.17");
        transaction->GetExtensions()->Add(extension.Get());

        SI<ITransaction> copy;
        // Attach takes over the reference that CreateCopy returns, so the copy is released once,
        // when the smart pointer ends.
        copy.Attach(transaction->CreateCopy());
        ASSERT_NE(nullptr, copy.Get());
        EXPECT_STREQ("FF801474-2E2C-488e-BA4E-B7E7191D70D5", SI<ulmarsh::IObject>(copy)->GetClassId());
        // Nobody has read the identifier before the copy was made. Two objects that each made
        // their own on first read would differ, so equality shows that the copy received it from
        // the original. The date-time is compared in the same way.
        EXPECT_STREQ(transaction->GetID(), copy->GetID());
        EXPECT_STREQ(transaction->GetDateTime(), copy->GetDateTime());
        EXPECT_STREQ("T-01", copy->GetTerminal());
        EXPECT_STREQ("Shop 5", copy->GetLocation());
        EXPECT_EQ(42, copy->GetPartnerID());
        EXPECT_STREQ(test_support::kCardNumber, copy->GetClientID());
        EXPECT_EQ(5, copy->GetClientIDType());
        // The collection and the extension in it must both be other objects with equal contents.
        // With a shared one, a change to the copy's extensions would show up in the original.
        ASSERT_NE(transaction->GetExtensions(), copy->GetExtensions());
        ASSERT_EQ(1, copy->GetExtensions()->GetCount());
        SI<loyalty::IExtension> copied(copy->GetExtensions()->GetAt(0));
        EXPECT_NE(extension.Get(), copied.Get());
        EXPECT_STREQ("1.17", copied->GetParam("version"));
        SI<IXml> xml = host.Create<IXml>("XmlView");
        xml->SetRootName("T");
        ASSERT_EQ(0, SI<ISerializible2Xml>(copy)->SaveToXml(xml.Get(), 0));
        // The original was given type 5 and the copy had no mapper set by the test, so the 6
        // proves that CreateCopy passed it on.
        EXPECT_STREQ("6", xml->GetString("clientidtype")) << "the mapper went with the copy";
    }
}

// What the core asks before storing a request.
struct QueryCase
{
    const char* object;
    // One payment item is added for each entry. Entries may stand only beside objects that offer
    // IAuthRequest.
    std::vector<const char*> payMeans;
    bool offlineAllowed;
    int operationType;
};

TEST_F(Transaction, OfflineAllowedAndOperationType)
{
    // An AuthRequest may go offline if it has payments and none of them forbids it: one C allows
    // it, C with P does not, and neither does an empty list. A RefundRequest is allowed even with
    // P. The operation type is 1 for AuthRequest, 2 for RefundRequest, 4 for CardholderRequest and
    // 3 for the others.
    const QueryCase cases[] = {
        {"Transaction", {}, false, 3},         {"AuthRequest", {}, false, 1},
        {"AuthRequest", {"C"}, true, 1},       {"AuthRequest", {"C", ""}, true, 1},
        {"AuthRequest", {"C", "P"}, false, 1}, {"AuthRequest", {"Points"}, false, 1},
        {"RefundRequest", {}, true, 2},        {"RefundRequest", {"P"}, true, 2},
        {"AuthDealsRequest", {}, false, 3},    {"InfoRequest", {}, false, 3},
        {"LinkRequest", {}, false, 3},         {"ReplaceRequest", {}, false, 3},
        {"DirectRequest", {}, false, 3},       {"IssueDealRequest", {}, false, 3},
        {"CardholderRequest", {}, true, 4},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " with " + std::to_string(c.payMeans.size()) + " payments");
        SI<loyalty::IQueryInfo> query = host.Create<loyalty::IQueryInfo>(c.object);
        // With an empty list the body does not run, so the query for IAuthRequest below is not
        // made on objects that lack it.
        for (const char* means : c.payMeans) {
            SI<loyalty::IPaymentItem> payment = host.Create<loyalty::IPaymentItem>("PaymentItem");
            payment->SetPayMeans(means);
            SI<IAuthRequest>(query)->GetPayment()->Add(payment.Get());
        }
        EXPECT_EQ(c.offlineAllowed, query->IsOfflineAllowed());
        EXPECT_EQ(c.operationType, query->GetOperationType());
    }
}

// The three versions of the response's interface reach the same operations
// in their slots; extensions are the linked transaction's.
TEST_F(Transaction, ResponseVersionsAndExtensions)
{
    for (const char* name : {"AuthResponse", "RefundResponse"}) {
        SCOPED_TRACE(name);
        SI<loyalty::IAuthResponse> response = host.Create<loyalty::IAuthResponse>(name);
        ASSERT_NE(nullptr, response.Get());
        // No transaction is linked yet, so there are no extensions to return, and the call throws
        // instead of returning null.
        EXPECT_THROW(response->GetExtensions(), ulmarsh::CException);
        for (const char* id :
             {"loyalty::IAuthResponse(1.8)", "loyalty::IAuthResponse(1.10)", "loyalty::IAuthResponse(1.11)"}) {
            SCOPED_TRACE(id);
            // The part itself: a smart pointer would hold its Interface part.
            SI<ulmarsh::Interface> version;
            version.Attach(response->QueryInterface(id));
            ASSERT_NE(nullptr, version.Get());
            // Set anew for each version. Otherwise the -1 left by Clear in the round before would
            // be what GetStatus reads.
            const int status = 7;
            // The operations are called by their position, counted from 0, and not by name. An
            // operation inserted or moved in the interface shifts the later positions, and these
            // calls would then reach the wrong ones.
            CallOperation<void, const int*>(version.Get(), 1, &status);      // SetStatus
            EXPECT_EQ(7, *CallOperation<const int*>(version.Get(), 0));      // GetStatus
            CallOperation<void, const char*>(version.Get(), 5, "к оплате");  // SetChequeMessage
            CallOperation<void>(version.Get(), 22);                          // Clear
            // Read through the response's own interface after writing through the version's, which
            // shows that both work on one object. Clear sets the status to -1, not 0.
            EXPECT_EQ(-1, response->GetStatus());
            EXPECT_STREQ("к оплате", response->GetChequeMessage()) << "kept by Clear";
        }
        SI<ulmarsh::Interface> newest;
        newest.Attach(response->QueryInterface("loyalty::IAuthResponse(1.11)"));
        const long long points = 15;
        // Slot 28 is called through the 1.11 version alone. The value goes by pointer to a long
        // long, so the type here must match the operation's exactly: nothing converts it on the
        // way.
        CallOperation<void, const long long*>(newest.Get(), 28, &points);  // SetMinChequePoints
        EXPECT_EQ(15, response->GetMinChequePoints());

        SI<ITransaction> transaction = host.Create<ITransaction>("Transaction");
        response->SetTransaction(transaction.Get());
        // The pointers are equal: the response hands out the transaction's collection itself, not
        // a copy.
        EXPECT_EQ(transaction->GetExtensions(), response->GetExtensions());
        SI<ulmarsh::IObjectCollection> other = host.Create<ulmarsh::IObjectCollection>("Collection");
        response->SetExtensions(other.Get());
        // Setting goes the same way as reading: the response passes the new collection to the
        // linked transaction, which then returns it as its own.
        EXPECT_EQ(other.Get(), transaction->GetExtensions());
    }
}

}  // namespace
