// The requests' and responses' XML forms against hand-written files, in the
// stored form and in the form written to the log; what the readers do with a
// form that lacks a required part; a response linked to a request of another
// class saved and restored.
#include "MorvaneXml.h"
#include "auth_request_interface.h"
#include "auth_response_interface.h"
#include "authentication_interface.h"
#include "exception.h"
#include "extension_interface.h"
#include "property_set_interface.h"
#include "refund_request_interface.h"
#include "support/ThreadLocale.h"

#include <algorithm>
#include <string>
#include <vector>

using loyalty::IAuthRequest;
using loyalty::IAuthResponse;
using loyalty::ITransaction;
using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

namespace {

using RequestXml = MorvaneXmlKit;

class RequestGolden : public RequestXml, public ::testing::WithParamInterface<const char*>
{};

// The stored form comes back unchanged; the logged form hides the card data
// and the token, and nothing else.
TEST_P(RequestGolden, StoredAndLoggedForms)
{
    const std::string golden = Golden(std::string(GetParam()) + ".xml");
    SI<ISerializible2Xml> object = Restore(golden);
    ASSERT_NE(nullptr, object.Get()) << GetParam();
    EXPECT_EQ(Element(golden), Element(Save(GetParam(), object.Get())));
    EXPECT_EQ(Element(Golden(std::string(GetParam()) + ".logged.xml")),
              Element(Save(GetParam(), object.Get(), kLoggedForm | kNoEnvelope)));
    EXPECT_EQ(0, log.Count("", ulmarsh::LOG_ERR)) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestGolden, ::testing::ValuesIn(kRequestAndResponseClasses));

// Through IProperty a property writes and reads its own name; the class's
// table's XML names are its stored form's only (which the golden files
// above keep). An embedded part is written in its own class's form.
TEST_F(RequestXml, PropertiesWriteAndReadTheirOwnNames)
{
    struct Case
    {
        const char* object;
        std::vector<std::string> written;
        std::vector<std::string> notWritten;
    };
    const Case cases[] = {
        {"Transaction",
         {" ID=", " Terminal=", " PartnerID=", " DateTime=", " ClientID=", " ClientIDType="},
         {"partnerid=", "clientid=", "datetime="}},
        {"AuthRequest", {"<Transaction ", " Amount=", " Currency="}, {" amount=", " currency="}},
        {"AuthResponse", {" Status=", " TransactionID=", " MinChequePoints="}, {"StatusCode=", "PCID="}},
        {"LinkRequest", {"<Transaction ", " LinkID=", " LinkIDType="}, {"link_clientid"}},
        {"ReplaceRequest", {"<Transaction ", " OldClientID=", " OldClientIDType="}, {"old_clientid", "replace_"}},
        {"RefundRequest", {"<AuthRequest ", " OrigID=", " OrigPartnerID="}, {"origid=", "origpartnerid="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        SI<ulmarsh::IPropertySet> written = host.Create<ulmarsh::IPropertySet>(c.object);
        ASSERT_NE(nullptr, written.Get());
        SI<ITransaction> transaction(written);
        if (transaction.Get() != nullptr) {
            transaction->SetClientID("C-1");
            transaction->SetTerminal("T-1");
        }
        SI<IXml> xml = host.Create<IXml>("XmlView");
        xml->SetRootName("Props");
        for (unsigned i = 0; i < written->GetCount(); ++i)
            EXPECT_EQ(0, written->GetProperty(i)->SaveToXml(xml.Get(), 0));
        const std::string text = xml->GetXmlText(0);
        std::string own = text;
        const size_t embedded = std::min(own.find("<Transaction "), own.find("<AuthRequest "));
        if (embedded != std::string::npos) own = own.substr(0, embedded);
        for (const std::string& name : c.written) EXPECT_NE(std::string::npos, text.find(name)) << text;
        for (const std::string& name : c.notWritten) EXPECT_EQ(std::string::npos, own.find(name)) << text;

        SI<ulmarsh::IPropertySet> read = host.Create<ulmarsh::IPropertySet>(c.object);
        for (unsigned i = 0; i < read->GetCount(); ++i) EXPECT_EQ(0, read->GetProperty(i)->LoadFromXml(xml.Get()));
        SI<IXml> again = host.Create<IXml>("XmlView");
        again->SetRootName("Props");
        for (unsigned i = 0; i < read->GetCount(); ++i) EXPECT_EQ(0, read->GetProperty(i)->SaveToXml(again.Get(), 0));
        EXPECT_EQ(text, again->GetXmlText(0));
    }
}

// Reads the form into object at a document whose cursor stands on the
// element "Start" (under "Outer"); what the reader returned, with the cursor
// checked back on "Start".
int ReadAtStart(ISerializible2Xml* object, const std::string& inner, IXml* xml)
{
    EXPECT_EQ(0, xml->LoadFromString(("<Outer><Start marker=\"1\">" + inner + "</Start></Outer>").c_str()));
    EXPECT_TRUE(xml->FirstChild("Start"));
    const int result = object->LoadFromXml(xml);
    EXPECT_STREQ("1", xml->GetString("marker"));
    EXPECT_TRUE(xml->Parent());
    EXPECT_FALSE(xml->Parent()) << "the cursor moved";
    return result;
}

struct MissingPart
{
    const char* object;
    std::string form;
};

// A required part missing: -1, "элемент не найден" logged at ERR, the cursor
// back where it was.
TEST_F(RequestXml, MissingRequiredElement)
{
    const std::string transaction = "<Transaction id=\"X\" terminal=\"T\"/>";
    const std::string payMeans = "<PayMeans/>";
    const std::string cheque = "<Cheque/>";
    const MissingPart cases[] = {
        {"AuthRequest", cheque + payMeans},    {"AuthRequest", transaction + payMeans},
        {"AuthRequest", transaction + cheque}, {"RefundRequest", "<Other/>"},
        {"RefundResponse", "<PayMeans/>"},
    };
    for (const MissingPart& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.form);
        log.Clear();
        SI<ISerializible2Xml> object = host.Create<ISerializible2Xml>(c.object);
        SI<IXml> xml = host.Create<IXml>("XmlView");
        EXPECT_EQ(-1, ReadAtStart(object.Get(), c.form, xml.Get()));
        EXPECT_EQ(1, log.Count("элемент не найден", ulmarsh::LOG_ERR)) << log.All();
    }
}

// A writer that fails (a payment list entry that is no payment item) gives -1,
// logged, with the cursor back.
TEST_F(RequestXml, FailingWriterReturnsTheCursor)
{
    SI<IAuthRequest> request = host.Create<IAuthRequest>("AuthRequest");
    request->GetPayment()->Add(host.Create<ulmarsh::Interface>("Collection").Get());
    SI<IXml> xml = host.Create<IXml>("XmlView");
    xml->SetRootName("Start");
    EXPECT_EQ(-1, SI<ISerializible2Xml>(request)->SaveToXml(xml.Get(), 0));
    EXPECT_STREQ("Start", xml->GetRootName());
    EXPECT_FALSE(xml->Parent());
    EXPECT_TRUE(xml->FirstChild("Transaction")) << "written before the failure";
    // The failure's own text, nothing of the caller's.
    EXPECT_EQ(1, log.Count(test_support::kNullInterfaceRussian, ulmarsh::LOG_ERR)) << log.All();
    EXPECT_EQ(0, log.Count("Ошибка сохранения")) << log.All();
}

// "Authentication" is written only with a purchase identifier; read back
// without one, both texts are empty.
TEST_F(RequestXml, AuthenticationOnlyWithPurchaseId)
{
    for (const char* purchaseId : {"", "PUR1"}) {
        SCOPED_TRACE(purchaseId);
        SI<IAuthRequest> request = host.Create<IAuthRequest>("AuthRequest");
        request->GetAuthentication()->SetPurchaseId(purchaseId);
        request->GetAuthentication()->SetToken("tok3n");
        const std::string saved = Save("AuthRequest", SI<ISerializible2Xml>(request).Get());
        EXPECT_EQ(*purchaseId != '\0', saved.find("<Authentication") != std::string::npos) << saved;
        SI<IAuthRequest> restored(Restore(saved));
        ASSERT_NE(nullptr, restored.Get());
        EXPECT_STREQ(purchaseId, restored->GetAuthentication()->GetPurchaseId());
        EXPECT_STREQ(*purchaseId != '\0' ? "tok3n" : "", restored->GetAuthentication()->GetToken());
    }
}

// A response linked to a request of another class, saved and restored, links
// a plain transaction that keeps the request's transaction data.
TEST_F(RequestXml, LinkedRequestSurvivesSaveAndRestore)
{
    for (const char* requestName : {"AuthRequest", "RefundRequest"}) {
        SCOPED_TRACE(requestName);
        SI<ITransaction> request = host.Create<ITransaction>(requestName);
        request->SetClientID("79001234567");
        request->SetClientIDType(9);
        request->SetTerminal("T-01");
        SI<loyalty::IExtension> extension = host.Create<loyalty::IExtension>("Extension");
        extension->SetType("ClientSoftInfo");
        extension->AddParam("version", "1.17");
        request->GetExtensions()->Add(extension.Get());
        const std::string id = request->GetID();

        SI<IAuthResponse> response = host.Create<IAuthResponse>("AuthResponse");
        response->SetTransaction(request.Get());
        log.Clear();
        SI<IAuthResponse> restored(Restore(Save("AuthResponse", SI<ISerializible2Xml>(response).Get())));
        ASSERT_NE(nullptr, restored.Get());
        ITransaction* linked = restored->GetTransaction();
        ASSERT_NE(nullptr, linked);
        EXPECT_STREQ(id.c_str(), linked->GetID());
        EXPECT_STREQ("79001234567", linked->GetClientID());
        EXPECT_EQ(9, linked->GetClientIDType());
        EXPECT_STREQ("T-01", linked->GetTerminal());
        ASSERT_EQ(1, restored->GetExtensions()->GetCount());
        SI<loyalty::IExtension> restoredExtension(restored->GetExtensions()->GetAt(0));
        EXPECT_STREQ("1.17", restoredExtension->GetParam("version"));
        EXPECT_EQ(0, log.Count("Обновление данных транзакции ID")) << "no identifier made anew";
    }
}

// A response read without "StatusCode" has Status 0; lists whose elements
// are missing keep their content.
TEST_F(RequestXml, ResponseReadWithWhatIsMissing)
{
    SI<IAuthResponse> response = host.Create<IAuthResponse>("AuthResponse");
    EXPECT_EQ(-1, response->GetStatus());
    SI<ulmarsh::Interface> item = host.Create<ulmarsh::Interface>("CardInfoItem");
    response->GetCardInfo()->Add(item.Get());
    SI<IXml> xml = host.Create<IXml>("XmlView");
    ASSERT_EQ(0, xml->LoadFromString("<AuthResponse StatusDesc=\"x\"/>"));
    EXPECT_EQ(0, SI<ISerializible2Xml>(response)->LoadFromXml(xml.Get()));
    EXPECT_EQ(0, response->GetStatus());
    EXPECT_EQ(nullptr, response->GetTransaction());
    EXPECT_EQ(1, response->GetCardInfo()->GetCount());
}

}  // namespace
