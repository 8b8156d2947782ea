// The factory's built-in classes: registered by Init, unregistered by
// Shutdown, and the XML forms of objects saved and restored through
// "XmlView".
#include "support/FrameworkFactory.h"
#include "support/LogCapture.h"
#include "support/RoundTrip.h"
#include "object_collection_interface.h"
#include "serializible2xml_interface.h"
#include "string_collection_interface.h"
#include "string_pair_interface.h"
#include "test_factory.h"
#include "xml_interface.h"

#include <gtest/gtest.h>

using test_probe::TestFactory;
using test_support::CLogCapture;
using ulmarsh::IObjectCollection;
using ulmarsh::ISerializible2Xml;
using ulmarsh::IStringCollection;
using ulmarsh::IXml;
using ulmarsh::SI;

namespace {

// Drives a factory through Init and Shutdown, judging by return codes and captured log lines, then
// saves objects to XML and rebuilds them from the text. The configuration names four of the nine
// built-in classes, and objects are created by those names; registration does not depend on it.
// The XML tests share a fixture that calls Init before the test body and Shutdown after it, so
// their objects must be gone when the body ends.
const char* const kBuiltinClassesConfig = R"(<WYR_Config version="2.0"><object name="Factory">
  <object name="XmlView" typeid="81759927-5688-43fa-AD04-F738724D8BC4"/>
  <object name="Collection" typeid="99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0"/>
  <object name="StringCollection" typeid="716585B8-4D5E-4e17-BFC0-A0ED470D3A43"/>
  <object name="StringPair" typeid="F75B8E47-D60D-4788-B977-A902CCA10FB7"/>
</object></WYR_Config>)";

// The order counts: Init must log these first to last, Shutdown last to first, and the round-trip
// rows are matched to them by index.
const char* const kBuiltins[] = {"0B74ED5E-A66C-4770-AE23-F1D68A0695AF", "81759927-5688-43fa-AD04-F738724D8BC4",
                                 "99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0", "A5F38DBF-A217-42ed-A868-3CDAD913A6CF",
                                 "F75B8E47-D60D-4788-B977-A902CCA10FB7", "716585B8-4D5E-4e17-BFC0-A0ED470D3A43",
                                 "9FACE9C8-96B0-4c6c-AAD4-A4008EEEAD8A", "52D4939C-EE81-49f9-AD96-809BF9A4F9B2",
                                 "FC80D748-BEC3-439c-A4C3-DE3F4FDD190C"};

// The type identifiers of records that start with prefix, in order.
std::vector<std::string> TypeIds(CLogCapture& log, const std::string& prefix)
{
    std::vector<std::string> ids;
    // rfind from position 0 matches at the start of the text alone, so a record that merely
    // contains the prefix is passed over.
    for (const auto& r : log.Lines())
        if (r.text.rfind(prefix, 0) == 0) ids.push_back(r.text.substr(prefix.size()));
    return ids;
}

TEST(BuiltinClasses, InitRegistersThemInOrderAndShutdownInReverse)
{
    TestFactory factory(kBuiltinClassesConfig, false);
    CLogCapture log;
    ASSERT_EQ(0, factory->Init());
    const std::vector<std::string> order(std::begin(kBuiltins), std::end(kBuiltins));
    EXPECT_EQ(order, TypeIds(log, "Регистрация класса "));
    EXPECT_EQ(1, log.Count("Инициализация ulmarsh.dll версия 1.4.2230 дата сборки Feb  9 2016", 20000));

    // A second Init stops at the first built-in.
    EXPECT_EQ(-459, factory->Init());
    EXPECT_EQ(1, log.Count("Тип 0B74ED5E-A66C-4770-AE23-F1D68A0695AF уже был зарегистрирован ", 40100));
    // The capture spans both calls, so a count of still one means the second Init gave up before
    // writing this line.
    EXPECT_EQ(1, log.Count("Инициализация ulmarsh.dll"));

    EXPECT_EQ(0, factory->Shutdown());
    // The refused second Init has undone nothing: all nine classes are still there to unregister.
    EXPECT_EQ(std::vector<std::string>(order.rbegin(), order.rend()), TypeIds(log, "Дерегистрация класса "));
    EXPECT_EQ(0, log.Count("неизвестен"));
    EXPECT_EQ(0, log.Count("Ошибка при дерегистрации потока"));
}

TEST(BuiltinClasses, ShutdownWithoutInitReportsEachAsUnknown)
{
    TestFactory factory(kBuiltinClassesConfig, false);
    CLogCapture log;
    EXPECT_EQ(0, factory->Shutdown());
    EXPECT_EQ(9, log.Count("неизвестен", 40100));
    EXPECT_EQ(1, log.Count("Ошибка при дерегистрации потока", 30000));
}

TEST(BuiltinClasses, WrongVersionStillRegistersThem)
{
    TestFactory factory("<WYR_Config version='1.0'/>", false);
    EXPECT_EQ(-457, factory->Init());
    // Started after Init, so it holds Shutdown's lines only; no unknown class among them shows
    // that the failed Init had registered them.
    CLogCapture log;
    factory->Shutdown();
    EXPECT_EQ(0, log.Count("неизвестен"));
}

// A test's smart pointers are locals of its body and are destroyed before TearDown; one kept as a
// fixture member would still hold its object at Shutdown.
class XmlForms : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(0, factory->Init()); }
    void TearDown() override
    {
        CLogCapture log;
        factory->Shutdown();
        // Makes every test of the fixture also a check that saving and restoring leave no object
        // behind.
        EXPECT_EQ(0, log.Count("Обнаружены неудаленные объекты"));
    }

    // The cast is unchecked, so the interface asked for and the type cast to must both come from
    // I.
    template <class I>
    SI<I> Create(const char* name)
    {
        SI<I> object;
        object.Attach(static_cast<I*>(factory->CreateObject(name, I::IID, nullptr)));
        return object;
    }

    SI<IStringCollection> Strings(std::initializer_list<const char*> texts)
    {
        SI<IStringCollection> strings = Create<IStringCollection>("StringCollection");
        for (const char* text : texts) strings->Add(text);
        return strings;
    }

    // The saved form of object, as text.
    std::string Saved(ulmarsh::Interface* object, int flags = 0)
    {
        SI<IXml> xml;
        xml.Attach(factory->SaveObjectToXml("root", SI<ISerializible2Xml>(object), flags));
        // A refused save gives a null pointer; the fixed text makes the caller's comparison fail
        // instead of dereferencing it.
        return xml.Get() ? xml->GetXmlText(2) : "<none>";
    }

    // Empty when the factory refuses the form. The parse is checked separately, so that a refusal
    // is not mistaken for malformed text; ASSERT cannot be used in a function that returns a
    // value.
    SI<ISerializible2Xml> Restore(const std::string& text)
    {
        SI<IXml> xml = Create<IXml>("XmlView");
        EXPECT_EQ(0, xml->LoadFromString(text.c_str()));
        SI<ISerializible2Xml> restored;
        restored.Attach(factory->RestoreObjectFromXml(xml, nullptr));
        return restored;
    }

    TestFactory factory{kBuiltinClassesConfig, false};
};

TEST_F(XmlForms, NestedCollectionsMakeTheRoundTrip)
{
    // Outlives the block, so the original collections are released before the restore, which has
    // just the text to work from.
    std::string saved;
    {
        SI<IObjectCollection> outer = Create<IObjectCollection>("Collection");
        SI<IObjectCollection> inner = Create<IObjectCollection>("Collection");
        inner->Add(Strings({"x"}));
        outer->Add(Strings({"a", "b"}));
        outer->Add(inner);
        outer->Add(Create<ulmarsh::IStringPair>("StringPair"));  // no XML form: left out
        outer->Add(nullptr);
        saved = Saved(outer);
    }
    EXPECT_NE(std::string::npos, saved.find("class_id=\"99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0\""));

    SI<IObjectCollection> restored(Restore(saved));
    ASSERT_TRUE(restored.Get());
    // Four items went in; the string pair and the null leave no gap, so the strings are at 0 and
    // the inner collection at 1.
    ASSERT_EQ(2, restored->GetCount());
    SI<IStringCollection> strings(restored->GetAt(0));
    ASSERT_TRUE(strings.Get());
    ASSERT_EQ(2, strings->GetCount());
    EXPECT_STREQ("a", strings->GetAt(0));
    EXPECT_STREQ("b", strings->GetAt(1));
    SI<IObjectCollection> inner(restored->GetAt(1));
    ASSERT_TRUE(inner.Get());
    ASSERT_EQ(1, inner->GetCount());
    EXPECT_STREQ("x", SI<IStringCollection>(inner->GetAt(0))->GetAt(0));
    // A restored object saves to the same form again.
    EXPECT_EQ(saved, Saved(restored));
}

TEST_F(XmlForms, BadFormsAreRefused)
{
    CLogCapture log;
    // Flag value 2 saves without class_id and ObjectData; the refusal expected for it is the one
    // about the version.
    const std::string bare = Saved(Strings({"a"}), 2);
    EXPECT_EQ(std::string::npos, bare.find("class_id"));
    EXPECT_EQ(std::string::npos, bare.find("ObjectData"));
    EXPECT_FALSE(Restore(bare).Get());
    EXPECT_EQ(1, log.Count("неверная версия XML представления ", 40000));

    EXPECT_FALSE(Restore("<root class_id='NOPE' version='1'><ObjectData/></root>").Get());
    EXPECT_EQ(1, log.Count("Тип NOPE неизвестен", 40000));

    // Class and version are both good here, so the missing data element is the one fault.
    EXPECT_FALSE(Restore("<root class_id='716585B8-4D5E-4e17-BFC0-A0ED470D3A43' version='1'/>").Get());
    EXPECT_EQ(1, log.Count("Не найдены данные объекта", 40000));
}

TEST(BuiltinClasses, SavingNeedsAConfiguredXmlView)
{
    TestFactory factory(
        "<WYR_Config version='2.0'><object name='Factory'>"
        "<object name='StringCollection' typeid='716585B8-4D5E-4e17-BFC0-A0ED470D3A43'/>"
        "</object></WYR_Config>",
        false);
    ASSERT_EQ(0, factory->Init());
    {
        // The block releases the collection before Shutdown.
        SI<ISerializible2Xml> strings;
        strings.Attach(static_cast<ISerializible2Xml*>(
            factory->CreateObject("StringCollection", ISerializible2Xml::IID, nullptr)));
        ASSERT_TRUE(strings.Get());
        CLogCapture log;
        EXPECT_EQ(nullptr, factory->SaveObjectToXml("root", strings, 0));
        EXPECT_EQ(1, log.Count("Не удалось создать XML представление объекта", 40000));
    }
    factory->Shutdown();
}

}  // namespace

// Every built-in class through the round-trip check, held to the forms its
// row of builtin_creators.def states.
TEST(BuiltinClasses, RoundTripOfEveryClass)
{
    test_support::CFrameworkFactory factory;
    const std::vector<test_support::ClassRow> rows = test_support::BuiltinClassRows();
    // Must hold before the loop, which indexes kBuiltins by the row count.
    ASSERT_EQ(std::size(kBuiltins), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_STREQ(kBuiltins[i], rows[i].typeId);
    test_support::ExpectRoundTrips(*factory, rows);

    // A row that names a form its class lacks fails.
    EXPECT_FALSE(test_support::RoundTrip(*factory, {rows[3].typeId, rows[3].forms | ulmarsh::kXmlForm}));
}
