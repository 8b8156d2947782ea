// What a cheque script gets of an object, written straight into the binder's
// own form, is what it got from the object's XML document: the same
// properties (names, values, nesting, collections) and the same "xml" text,
// byte for byte, both as the binder exports them and as the script reads
// them, for the kit's requests and responses and the test module's objects,
// filled with odd texts.
#include "FieldWriters.h"
#include "cheque_builder_interface.h"
#include "factory.h"
#include "object_collection_interface.h"
#include "property_set_interface.h"
#include "property_table.h"
#include "python_object_factory_interface.h"
#include "script_object.h"
#include "serializible2xml_interface.h"
#include "string_interface.h"
#include "support/TempDir.h"
#include "test_paths.h"
#include "xml_interface.h"
#include "xml_tree_interface.h"

#include "DocumentFields.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

using test_support::CTempDir;
using ulmarsh::Interface;
using ulmarsh::SI;

namespace {

// The morvane tests' configuration with the script module, the test module
// and the names the table uses.
std::string Config()
{
    std::ifstream file(MORVANE_TEST_CONFIG, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    std::string text = read.str();
    const std::string module = "<module name=\"morvane\"/>";
    const std::string factory = "<object name=\"Factory\">";
    text.replace(text.find(module), module.size(), module + "<module name=\"plinth\"/><module name=\"plinthprobe\"/>");
    text.replace(text.find(factory), factory.size(),
                 factory +
                     "<object name=\"PythonObjectFactory\" typeid=\"B8EADD3B-56BD-46eb-97EB-B699713E7070\"/>"
                     "<object name=\"ScriptBuilder\" typeid=\"08F91FB1-EEF1-49ab-BD11-E766C5B6379E\"/>"
                     "<object name=\"ProbeItem\" typeid=\"91A7E000-0000-4000-8000-000000000001\"/>"
                     "<object name=\"ProbeCard\" typeid=\"91A7E000-0000-4000-8000-000000000002\"/>"
                     "<object name=\"ProbeOperation\" typeid=\"91A7E000-0000-4000-8000-000000000003\"/>");
    return text;
}

// The object a child-object property starts without, and the entries a
// collection property gets, by property name.
const std::map<std::string, const char*> kChildren = {
    {"Transaction", "Transaction"}, {"Favourite", "ProbeItem"}, {"Items", "Collection"}, {"Request", "AuthRequest"}};
const std::map<std::string, const char*> kEntries = {{"Payment", "PaymentItem"},
                                                     {"Cheque", "ChequeItem"},
                                                     {"Extensions", "Extension"},
                                                     {"ChequeItemAttr", "ChequeItemAttr"},
                                                     {"CardInfo", "CardInfoItem"},
                                                     {"FmtCardInfo", "FmtCardInfoItem"},
                                                     {"AccStatementInfo", "AccStatementItem"},
                                                     {"Summary", "OperSummaryItem"},
                                                     {"EventInfo", "EventItem"},
                                                     {"Items", "ProbeItem"}};

// Writes every property of the request, nested ones included, as the
// tests' Dump writes them, in the order the object holds them, then the
// request's class name and the response.
const char* const kDumpScript = QOR_TEST_FIELD_WRITERS
    "def Dump(request, response, succeeded):\n"
    "    return _fields(request) + '|' + type(request).__name__ + '|' + repr(response)\n";

// The objects by their configured names: the kit's with hand-written forms
// (collections among them written through the factory), the test module's
// with the generic form (children saved through the factory) and with a
// property set only.
const char* const kObjects[] = {"AuthRequest", "AuthResponse",      "RefundRequest", "RefundResponse",
                                "InfoRequest", "CardholderRequest", "ProbeCard",     "ProbeOperation"};

// Every text of the filled objects; character references are printed as
// they stand, so a saved child reads them back as their characters.
const char* const kTexts[] = {"",
                              "Ёжик № 5, «кофе»",
                              "a \"b\" & <c> 'd' ]]> -->",
                              "&#x41;&#x0;&#x42 &#65; &amp;",
                              "line\nnext\ttab\r\x01 end ",
                              "4276123456789012"};

class ScriptForms : public ::testing::TestWithParam<std::tuple<const char*, const char*>>
{
protected:
    void SetUp() override
    {
        TiXmlDocument document;
        document.Parse(Config().c_str());
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        factory = ulmarsh::CFactory::Build(document.RootElement(), MODULE_DIRECTORY);
        ASSERT_NE(nullptr, factory);
        ASSERT_EQ(0, factory->Init());
    }

    void TearDown() override
    {
        if (factory == nullptr) return;
        factory->Shutdown();
        factory->Release();
    }

    SI<Interface> Create(const char* name)
    {
        SI<Interface> object;
        object.Attach(factory->CreateObject(name, Interface::IID, nullptr));
        return object;
    }

    // Every property of object set: texts to text, numbers to the ends of
    // their ranges, children made where missing, one filled entry in each
    // collection.
    void Fill(Interface* object, const std::string& text, int depth)
    {
        SI<ulmarsh::IPropertySet> set(object);
        if (set.Get() == nullptr || depth > 3) return;
        for (unsigned i = 0; i < set->GetCount(); ++i) FillProperty(set->GetProperty(i), text, depth);
    }

    void FillProperty(ulmarsh::IProperty* property, const std::string& text, int depth)
    {
        using namespace ulmarsh;
        if (auto* texts = dynamic_cast<CStrProperty*>(property)) {
            texts->Set(text.c_str());
        } else if (auto* number = dynamic_cast<CStdProperty<int>*>(property)) {
            number->Set(std::numeric_limits<int>::min());
        } else if (auto* number32 = dynamic_cast<CLongProperty*>(property)) {
            number32->Set(std::numeric_limits<std::int32_t>::max());
        } else if (auto* number64 = dynamic_cast<CStdProperty<long long>*>(property)) {
            number64->Set(std::numeric_limits<long long>::min());
        } else if (auto* real = dynamic_cast<CStdProperty<double>*>(property)) {
            real->Set(1.25);
        } else if (auto* truth = dynamic_cast<CStdProperty<bool>*>(property)) {
            truth->Set(true);
        } else if (auto* pairs = dynamic_cast<CPairListProperty*>(property); pairs != nullptr && pairs->Get()) {
            pairs->Add(text.c_str(), text.c_str());
        } else if (auto* child = dynamic_cast<CObjectPropertyBase*>(property)) {
            if (child->GetChild() == nullptr) {
                const auto made = kChildren.find(child->GetName());
                if (made == kChildren.end()) return;
                child->SetChild(Create(made->second).Get());
            }
            if (SI<IObjectCollection> list(child->GetChild()); list.Get() != nullptr) {
                const auto entry = kEntries.find(child->GetName());
                if (entry == kEntries.end()) return;
                SI<Interface> item = Create(entry->second);
                ASSERT_NE(nullptr, item.Get()) << entry->second;
                Fill(item.Get(), text, depth + 1);
                list->Add(item.Get());
            } else {
                Fill(child->GetChild(), text, depth + 1);
            }
        } else if (auto* embedded = dynamic_cast<CEmbeddedProperty*>(property)) {
            for (IProperty* inner : embedded->GetEmbeddedProperties().GetProperties()) FillProperty(inner, text, depth);
        }
    }

    // The script's properties as the binder read them from the object's XML
    // document: its saved form (or its properties saved one by one), the
    // document's elements read; text gets the document's text.
    CScriptObject::Fields FromDocument(Interface* object, const char* rootName)
    {
        SI<ulmarsh::IXml> document;
        if (SI<ulmarsh::ISerializible2Xml> saved(object); saved.Get() != nullptr) {
            document.Attach(factory->SaveObjectToXml(rootName, saved.Get(), 0));
        } else {
            document.Attach(static_cast<ulmarsh::IXml*>(factory->CreateObject("XmlView", ulmarsh::IXml::IID, nullptr)));
            document->SetRootName(rootName);
            SI<ulmarsh::IPropertySet> properties(object);
            for (unsigned i = 0; i < properties->GetCount(); ++i)
                EXPECT_EQ(0, properties->GetProperty(i)->SaveToXml(document.Get(), 0));
        }
        EXPECT_NE(nullptr, document.Get());
        if (document.Get() == nullptr) return {};
        text = document->GetXmlText(0);
        return plinth_test::DocumentFieldsOf(*SI<ulmarsh::IXmlTree>(document)->GetRootElement());
    }

    ulmarsh::IFactory* factory = nullptr;
    std::string text;  // the document's text
};

TEST_P(ScriptForms, GiveWhatTheDocumentGave)
{
    SI<Interface> object = Create(std::get<0>(GetParam()));
    ASSERT_NE(nullptr, object.Get());
    Fill(object.Get(), std::get<1>(GetParam()), 0);
    SI<IPythonObjectFactory> binder = Create("PythonObjectFactory");
    ASSERT_NE(nullptr, binder.Get());

    CScriptObject exported;
    ASSERT_TRUE(binder->Export(object.Get(), exported));
    std::string rootName = exported.typeName.substr(exported.typeName.rfind("::") + 2);
    rootName.erase(rootName.find_first_of(" *"));
    const CScriptObject::Fields expected = FromDocument(object.Get(), rootName.c_str());

    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(plinth_test::Dump(expected), plinth_test::Dump(exported.ReadFields()));
    EXPECT_EQ(text, exported.Xml());

    // What the script itself reads: the same, with the binding's names and
    // the document's text.
    SI<IChequeBuilder> builder = Create("ScriptBuilder");
    ASSERT_NE(nullptr, builder.Get());
    CTempDir dir;
    builder->SetScriptPath(dir.Write("script.py", kDumpScript).c_str());
    SI<ulmarsh::IString> out = Create("String");
    ASSERT_TRUE(builder->BuildCheque("Dump", object.Get(), nullptr, true, out.Get()));
    EXPECT_EQ(plinth_test::Dump(expected) + "interface_id='" + exported.interfaceId + "';type_name='" +
                  exported.typeName + "';xml='" + text + "';|KitObject|None",
              out->GetString());
}

INSTANTIATE_TEST_SUITE_P(Plinth, ScriptForms,
                         ::testing::Combine(::testing::ValuesIn(kObjects), ::testing::ValuesIn(kTexts)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, const char*>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(info.index % (sizeof kTexts / sizeof kTexts[0]));
                         });

}  // namespace
