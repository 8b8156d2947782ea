// A script's object read from the XML form's printed text holds what the
// document reader gave from its elements, for every shape of form the kit's
// objects write.
#include "script_object.h"

#include "DocumentFields.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// The parent takes ownership of the new element, so the returned pointer stays valid as long as
// the document does and must not be deleted.
TiXmlElement* Child(TiXmlElement* parent, const char* name)
{
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

// A saved object's envelope on element: its "ObjectData" element.
TiXmlElement* Envelope(TiXmlElement* element)
{
    // The same identifier goes on each envelope, the root's included, since no object is created
    // from these forms.
    element->SetAttribute("class_id", "91A7E000-0000-4000-8000-000000000001");
    element->SetAttribute("version", "1");
    // Returning the inner element makes the caller's attributes land under "ObjectData" and not
    // beside "class_id".
    return Child(element, "ObjectData");
}

// A saved object under parent; its "ObjectData" element.
TiXmlElement* Saved(TiXmlElement* parent, const char* name)
{
    return Envelope(Child(parent, name));
}

struct FormCase
{
    // Also becomes the test's name, so it must be unique and made of characters GoogleTest accepts
    // there.
    const char* name;
    // Receives the "ObjectData" element when envelope is true, otherwise the root element itself.
    std::function<void(TiXmlElement* data)> write;  // the root's data
    bool envelope;
};

const FormCase kForms[] = {
    {"Attributes",
     [](TiXmlElement* data) {
         data->SetAttribute("pan", "1234567890129012");
         data->SetAttribute("holder", "Иван Петров");
         data->SetAttribute("escaped", "a \"b\" & <c> 'd'");
         // TinyXML prints control characters as numeric references, so the line break and tab
         // survive attribute reading.
         data->SetAttribute("controls", "line\nnext\ttab\r\x01");
         data->SetAttribute("empty", "");
     },
     false},
    {"EnvelopeWithNestedObjects",
     [](TiXmlElement* data) {
         data->SetAttribute("level", "3");
         Saved(data, "Favourite")->SetAttribute("name", "Кофе");
         // Children without an envelope: one with an attribute, one with nothing at all.
         Child(data, "Plain")->SetAttribute("k", "v");
         Child(data, "Empty");
     },
     true},
    {"Collections",
     [](TiXmlElement* data) {
         TiXmlElement* items = Child(data, "Items");
         Saved(items, "item")->SetAttribute("name", "Чай");
         TiXmlElement* second = Saved(items, "item");
         second->SetAttribute("name", "Сок");
         second->SetAttribute("price", "120");
         TiXmlElement* texts = Child(data, "Texts");
         Child(texts, "string")->SetAttribute("value", "один");
         // The value itself contains "&amp;", printed as "&amp;amp;"; the reader must decode it
         // once, not twice.
         Child(texts, "string")->SetAttribute("value", "&amp; два");
         // A parent whose children have different names, next to lists whose children share one.
         TiXmlElement* mixed = Child(data, "Mixed");
         Child(mixed, "item");
         Child(mixed, "string")->SetAttribute("value", "x");
         TiXmlElement* attributed = Child(data, "Attributed");
         // Here the list element has an attribute of its own besides its entry.
         attributed->SetAttribute("count", "1");
         Child(attributed, "item")->SetAttribute("name", "y");
     },
     true},
    {"NamesMetTwice",
     [](TiXmlElement* data) {
         // "Line" comes three times: the first two are split by "Other", and the third has an
         // envelope, so repeats are met both apart and in mixed shapes.
         Child(data, "Line")->SetAttribute("n", "1");
         Child(data, "Other");
         Child(data, "Line")->SetAttribute("n", "2");
         Saved(data, "Line")->SetAttribute("n", "3");
     },
     true},
};

class ScriptObjectForms : public ::testing::TestWithParam<FormCase>
{};

TEST_P(ScriptObjectForms, ElementsGiveWhatTheirTextGave)
{
    const FormCase& form = GetParam();
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement* root = document.LinkEndChild(new TiXmlElement("IProbeCard"))->ToElement();
    // The form must be complete before the document is printed below, as both sides of the
    // comparison come from this one tree.
    form.write(form.envelope ? Envelope(root) : root);
    std::ostringstream text;
    text << document;

    CScriptObject fromText;
    ASSERT_TRUE(fromText.ReadXml(text.str()));
    const CScriptObject::Fields fields = fromText.ReadFields();
    // Without this, two empty results would compare equal and pass.
    EXPECT_FALSE(fields.empty());
    EXPECT_EQ(plinth_test::Dump(plinth_test::DocumentFieldsOf(*document.RootElement())), plinth_test::Dump(fields));
}

INSTANTIATE_TEST_SUITE_P(Plinth, ScriptObjectForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

}  // namespace
