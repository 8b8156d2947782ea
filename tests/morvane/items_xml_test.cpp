// The items' XML forms against hand-written files: each file is restored
// through the factory and saved again, and must come back unchanged, so its
// attribute names, their order and the child elements are the class's.
// Product-group classifiers and extension parameters are in them, so they
// survive a save and restore.
#include "MorvaneXml.h"
#include "authentication_interface.h"
#include "extension_interface.h"
#include "product_group_interface.h"
#include "string_pair_interface.h"

using ulmarsh::ISerializible2Xml;
using ulmarsh::IXml;
using ulmarsh::SI;

namespace {

using ItemXml = MorvaneXmlKit;

class GoldenForm : public ItemXml, public ::testing::WithParamInterface<const char*>
{};

TEST_P(GoldenForm, RestoredAndSavedUnchanged)
{
    const std::string golden = Golden(std::string(GetParam()) + ".xml");
    SI<ISerializible2Xml> object = Restore(golden);
    ASSERT_NE(nullptr, object.Get()) << GetParam();
    EXPECT_EQ(Element(golden), Element(Save(GetParam(), object.Get())));
}

INSTANTIATE_TEST_SUITE_P(Items, GoldenForm,
                         ::testing::Values("ChequeItemAttr", "PaymentItem", "EventItem", "FormOptionsItem",
                                           "CardholderInfoItem", "AccStatementParams", "AccStatementItem",
                                           "OperSummaryItem", "Deal", "DealType", "CalcParams", "IssuedDeal",
                                           "Extension", "Authentication"));

// The token is a secret: the form written to the log hides it, the stored
// form keeps it.
TEST_F(ItemXml, LoggedFormHidesTheToken)
{
    SI<ISerializible2Xml> object = Restore(Golden("Authentication.xml"));
    ASSERT_NE(nullptr, object.Get());
    EXPECT_STREQ("tok3n", SI<loyalty::IAuthentication>(object)->GetToken());
    EXPECT_EQ(Element(Golden("Authentication.logged.xml")),
              Element(Save("Authentication", object.Get(), kLoggedForm | kNoEnvelope)));
    EXPECT_EQ(std::string::npos, Save("Authentication", object.Get(), kLoggedForm).find("tok3n"));

    SI<loyalty::IAuthentication> empty = host.Create<loyalty::IAuthentication>("Authentication");
    EXPECT_EQ("<Authentication PurchaseId=\"\" Token=\"\" />",
              Element(Save("Authentication", SI<ISerializible2Xml>(empty).Get(), kLoggedForm | kNoEnvelope)));
}

// Built through the interfaces rather than read from a file: the pairs come
// back as pairs of the configured names, in their order.
TEST_F(ItemXml, ClassifiersAndParametersSurviveSaveAndRestore)
{
    SI<loyalty::IProductGroup> group = host.Create<loyalty::IProductGroup>("ProductGroup");
    ASSERT_NE(nullptr, group.Get());
    for (const char* value : {"Acme", "Зенит"}) {
        SI<ulmarsh::IStringPair> classifier = host.Create<ulmarsh::IStringPair>("Classifier");
        classifier->SetName("brand");
        classifier->SetValue(value);
        group->GetClassifiers()->Add(classifier.Get());
    }
    SI<loyalty::IProductGroup> restoredGroup(Restore(Save("ProductGroup", SI<ISerializible2Xml>(group).Get())));
    ASSERT_NE(nullptr, restoredGroup.Get());
    ulmarsh::IObjectCollection* classifiers = restoredGroup->GetClassifiers();
    ASSERT_EQ(2, classifiers->GetCount());
    EXPECT_STREQ("Зенит", SI<ulmarsh::IStringPair>(classifiers->GetAt(1))->GetValue());

    SI<loyalty::IExtension> extension = host.Create<loyalty::IExtension>("Extension");
    extension->SetType("ClientSoftInfo");
    extension->AddParam("a", "1");
    extension->AddParam("a", "2");
    SI<loyalty::IExtension> restored(Restore(Save("Extension", SI<ISerializible2Xml>(extension).Get())));
    ASSERT_NE(nullptr, restored.Get());
    EXPECT_STREQ("ClientSoftInfo", restored->GetType());
    ASSERT_EQ(2, restored->GetParamCount());
    EXPECT_STREQ("1", restored->GetParam("a"));
    EXPECT_STREQ("2", restored->GetParamValue(1));
}

// A reader that knows only the list's own form reads the element and leaves
// the pairs; one that lacks "Value" reads the empty text.
TEST_F(ItemXml, FormsReadWithWhatIsMissing)
{
    SI<loyalty::IExtension> extension(
        Restore("<Extension class_id=\"87A6EBA5-A7AA-4642-84BA-15E9584AF755\" version=\"1\"><ObjectData Type=\"T\">"
                "<Params class_id=\"99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0\" version=\"1\"><ObjectData/>"
                "<ExtensionParam Name=\"n\"/></Params></ObjectData></Extension>"));
    ASSERT_NE(nullptr, extension.Get());
    ASSERT_EQ(1, extension->GetParamCount());
    EXPECT_STREQ("", extension->GetParamValue(0));
    EXPECT_FALSE(extension->GetCritical());

    SI<ISerializible2Xml> item(Restore(
        "<FormOptionsItem class_id=\"05A72F03-7C94-4253-A928-968E34E060D0\" version=\"1\"><ObjectData Name=\"n\"/>"
        "</FormOptionsItem>"));
    ASSERT_NE(nullptr, item.Get());
    EXPECT_EQ("<FormOptionsItem Name=\"n\" Value=\"\" />", Element(Save("FormOptionsItem", item.Get(), kNoEnvelope)));
}

}  // namespace
