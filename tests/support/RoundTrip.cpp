/*
 * Changes the properties of an object and compares text descriptions of it with those of its
 * restored and cloned counterparts. Check leads: it compares the forms, has Fill change the
 * object, has Describe turn it into names and value texts, and has Compare set these side by side.
 * Failures gather in one string, and Run succeeds when that string is empty. Fill and Describe
 * must know the same kinds of property, so a new kind needs a branch in both.
 */
#include "RoundTrip.h"

#include <sstream>
#include <string>
#include <utility>

#include "builtin_classes.h"
#include "builtin_creators.h"
#include "clonable_interface.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "object_property.h"
#include "pair_list_property.h"
#include "property_set_interface.h"
#include "property_wrapper.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"
#include "std_property.h"
#include "str_property.h"
#include "string_collection_interface.h"
#include "wstr_property.h"
#include "xml_interface.h"

namespace test_support {

using ulmarsh::Interface;
using ulmarsh::IProperty;
using ulmarsh::SI;

namespace {

// Children are made and filled this deep at most, so that a class holding a
// child of its own kind does not recurse for ever.
constexpr int kMaxDepth = 3;

// A property's name and its value as text, children and embedded parts
// spelt out.
typedef std::vector<std::pair<std::string, std::string>> Description;

// Holds the state of one row's check. The error text is not cleared between runs, so each row
// needs an object of its own, as RoundTrip gives it.
class CRoundTrip
{
public:
    CRoundTrip(ulmarsh::CFactory& factory, const std::vector<ClassRow>& classMap, const ChildClasses& childClasses)
        : m_factory(factory), m_childClasses(childClasses), m_describingSaved(false)
    {
        // The module's classes go in ahead of the built-in ones, and MakeChild takes the first
        // that fits, so a module's class wins where both answer an interface.
        for (const ClassRow& row : classMap) m_candidates.push_back(row);
        for (const ClassRow& row : BuiltinClassRows()) m_candidates.push_back(row);
    }

    ::testing::AssertionResult Run(const ClassRow& row)
    {
        // An exception becomes a failure of this row, added to what was already found, so the rows
        // after it still run.
        try {
            Check(row);
        } catch (const std::exception& e) {
            Fail(std::string("exception: ") + e.what());
        } catch (...) {
            Fail("unknown exception");
        }
        if (m_errors.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "class " << row.typeId << ": " << m_errors;
    }

private:
    void Fail(const std::string& text) { m_errors += (m_errors.empty() ? "" : "; ") + text; }

    // A new object of typeId as interfaceId, OnCreate run; empty when the
    // class does not answer interfaceId or OnCreate fails.
    SI<Interface> Create(const char* typeId, const char* interfaceId)
    {
        SI<Interface> object(m_factory.CreateObjectByClassId(typeId, interfaceId, nullptr), true);
        if (object.Get() == nullptr) return object;
        // An object that does not answer IObject has no OnCreate to run and is returned as it is.
        // A class that does not answer interfaceId gives an empty result without an error; the
        // caller decides whether that is a failure.
        SI<ulmarsh::IObject> asObject(object);
        if (asObject.Get() != nullptr && asObject->OnCreate() != 0) {
            Fail(std::string("OnCreate of ") + typeId + " failed");
            return SI<Interface>();
        }
        return object;
    }

    void Check(const ClassRow& row)
    {
        // The first object is made without OnCreate, so a create-only class is checked for its
        // forms and never has OnCreate called. For other classes this object is replaced below by
        // one that had it run.
        SI<Interface> object(m_factory.CreateObjectByClassId(row.typeId, Interface::IID, nullptr), true);
        if (object.Get() == nullptr) return Fail("the factory does not create it");
        if (row.forms == ulmarsh::kCreateOnly) return CheckForms(object.Get(), row.forms);
        object = Create(row.typeId, Interface::IID);
        if (object.Get() == nullptr) return Fail("not created with OnCreate");
        CheckForms(object.Get(), row.forms);
        // The steps below call through the interfaces that the row names, so they must not run
        // when the object's answers differ from the row.
        if (!m_errors.empty()) return;

        // An untouched object made the same way supplies the start values. A property that Fill
        // left unchanged would look right even if saving or cloning dropped it, so an equal value
        // is reported as a failure. The comparison is of top-level entries; a child's whole
        // content is one text there.
        SI<Interface> fresh = Create(row.typeId, Interface::IID);
        Fill(object.Get(), 0);
        const Description original = Describe(object.Get(), 0);
        const Description start = Describe(fresh.Get(), 0);
        for (size_t i = 0; i < original.size() && i < start.size(); ++i) {
            if (original[i].second == start[i].second) {
                Fail("property " + original[i].first + " could not be given another value than " + start[i].second);
            }
        }

        if ((row.forms & ulmarsh::kXmlForm) != 0) {
            // Saved from the filled object. A failure to save or restore returns at once, so the
            // clone is then not checked.
            SI<ulmarsh::ISerializible2Xml> serializible(object);
            SI<ulmarsh::IXml> saved(m_factory.SaveObjectToXml("Object", serializible.Get(), 0), true);
            if (saved.Get() == nullptr) return Fail("SaveObjectToXml failed");
            SI<Interface> restored(m_factory.RestoreObjectFromXml(saved.Get(), nullptr), true);
            if (restored.Get() == nullptr)
                return Fail(std::string("RestoreObjectFromXml failed on ") + saved->GetXmlText(0));
            // The object is described again instead of reusing original, because the flag changes
            // the text: a child without an XML form now reads "(empty)" on both sides.
            m_describingSaved = true;
            Compare("saved and restored", Describe(object.Get(), 0), Describe(restored.Get(), 0));
            m_describingSaved = false;
        }
        if ((row.forms & ulmarsh::kClonable) != 0) {
            // The clone is held to the full description taken before saving, so children without
            // an XML form must be present in it too.
            SI<Interface> clone = SI<ulmarsh::IClonable>(object)->Clone();
            if (clone.Get() == nullptr) return Fail("Clone gave nothing");
            Compare("cloned", original, Describe(clone.Get(), 0));
        }
    }

    void CheckForms(Interface* object, unsigned forms)
    {
        const std::pair<unsigned, const char*> parts[] = {{ulmarsh::kPropertySet, ulmarsh::IPropertySet::IID},
                                                          {ulmarsh::kClonable, ulmarsh::IClonable::IID},
                                                          {ulmarsh::kXmlForm, ulmarsh::ISerializible2Xml::IID}};
        // Both directions count: a form the row names but the object does not answer fails, and so
        // does one it answers but the row leaves out.
        for (const auto& part : parts) {
            const bool answers = SI<Interface>(object->QueryInterface(part.second), true).Get() != nullptr;
            const bool listed = (forms & part.first) != 0;
            if (answers != listed) {
                Fail(std::string(listed ? "its row names " : "its row leaves out ") + part.second +
                     (answers ? ", which it answers" : ", which it does not answer"));
            }
        }
    }

    void Compare(const char* how, const Description& expected, const Description& actual)
    {
        // The loop below pairs entries by position and indexes both lists, so differing lengths
        // end the comparison here.
        if (expected.size() != actual.size()) {
            return Fail(std::string(how) + ": " + std::to_string(actual.size()) + " properties instead of " +
                        std::to_string(expected.size()));
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != actual[i]) {
                Fail(std::string(how) + ", property " + expected[i].first + " is " + actual[i].second + " instead of " +
                     expected[i].second);
            }
        }
    }

    // Gives every property of object (or, without a property set, its
    // collection) a value it did not start with.
    // entryClass, when not NULL, is the class of a collection's entry.
    void Fill(Interface* object, int depth, const char* entryClass = nullptr)
    {
        // The property set comes first: a collection that also has one gets its properties filled
        // and no entries. Describe chooses in the same order, so it shows what was changed here.
        if (SI<ulmarsh::IPropertySet> set{object}; set.Get() != nullptr) {
            for (unsigned i = 0; i < set->GetCount(); ++i) FillProperty(set->GetProperty(i), depth);
        } else if (SI<ulmarsh::IObjectCollection> list{object}; list.Get() != nullptr) {
            SI<Interface> item =
                Create(entryClass != nullptr ? entryClass : ulmarsh::kObjectCollectionTypeId, Interface::IID);
            if (item.Get() == nullptr) return Fail(std::string("no entry of class ") + (entryClass ? entryClass : ""));
            // An entry of the default class stays as it was created, so filling does not go down
            // through collections within collections.
            if (entryClass != nullptr) Fill(item.Get(), depth + 1);
            list->Add(item.Get());
        } else if (SI<ulmarsh::IStringCollection> texts{object}; texts.Get() != nullptr) {
            // The markup characters must be escaped and the Cyrillic letters encoded to come back
            // from XML. The empty text shows whether an entry without content is kept.
            texts->Add("первая & <вторая>");
            texts->Add("");
        } else if (SI<ulmarsh::IWStringCollection> wide{object}; wide.Get() != nullptr) {
            wide->Add(L"Ёжик");
        }
    }

    // Sets a property of type Kind to one, or to another when it already holds one, so the value
    // always differs from before: an int of 0 becomes 12345, and one of 12345 becomes 54321. A
    // property of another type is left alone and gives false, which lets FillProperty try the next
    // type.
    template <class Kind, class T>
    static bool Other(IProperty* property, const T& one, const T& another)
    {
        Kind* typed = dynamic_cast<Kind*>(property);
        if (typed == nullptr) return false;
        typed->Set(typed->Get() == one ? another : one);
        return true;
    }

    void FillProperty(IProperty* property, int depth)
    {
        using namespace ulmarsh;
        // Text is appended to the present value, so the result differs whatever the start value
        // was. The quotes, angle brackets and ampersand need escaping in XML.
        if (auto* text = dynamic_cast<CStrProperty*>(property)) {
            text->Set((text->Value() + "Ёж \"<&>\"").c_str());
        } else if (auto* wide = dynamic_cast<CWStrProperty*>(property)) {
            wide->Set((std::wstring(wide->Get()) + L"Ёж").c_str());
        } else if (Other<CStdProperty<int>>(property, 12345, 54321) ||
                   Other<CLongProperty>(property, std::int32_t{-2000000000}, std::int32_t{2000000000}) ||
                   Other<CStdProperty<long long>>(property, 1234567890123LL, -9876543210LL) ||
                   Other<CStdProperty<double>>(property, 1.5, -2.25) ||
                   Other<CStdProperty<bool>>(property, true, false)) {
        } else if (auto* pairs = dynamic_cast<CPairListProperty*>(property);
                   pairs != nullptr && pairs->Get() != nullptr) {
            // Pairs have no XML form of their own: the property keeps them.
            pairs->Add("Имя & <1>", "значение \"1\"");
            // A pair with an empty name and value checks that such a pair is kept as well.
            pairs->Add("", "");
        } else if (auto* child = dynamic_cast<CObjectPropertyBase*>(property)) {
            // Children are filled at depths 1, 2 and 3. A property met at depth 3 leaves its child
            // as it is, empty or not, which ends the recursion for a class that holds its own
            // kind.
            if (depth >= kMaxDepth) return;
            // The lookup goes by property name alone, so one entry of the map applies to that name
            // in whichever class and at whichever depth it occurs.
            const auto named = m_childClasses.find(child->GetName());
            const char* childClass = named != m_childClasses.end() ? named->second : nullptr;
            if (child->GetChild() == nullptr) {
                SI<Interface> made = childClass != nullptr ? Create(childClass, child->GetInterfaceId())
                                                           : MakeChild(child->GetInterfaceId());
                if (made.Get() == nullptr) {
                    return Fail(std::string("no class of the map answers ") + child->GetInterfaceId() +
                                " for property " + child->GetName());
                }
                child->SetChild(made.Get());
            }
            // Runs for a child just made and for one the object already had. The named class is
            // passed on as the entry class, which matters when the child is a collection.
            Fill(child->GetChild(), depth + 1, childClass);
        } else if (auto* embedded = dynamic_cast<CEmbeddedProperty*>(property)) {
            // Embedded parts belong to the same object, so the depth does not grow.
            for (IProperty* inner : embedded->GetEmbeddedProperties().GetProperties()) FillProperty(inner, depth);
        } else {
            // Reported instead of skipped, so that a property of a new kind cannot pass unchecked.
            Fail("a property of a kind the check does not know");
        }
    }

    // Tries the candidates in order and returns the first that answers the interface. One that
    // does not is passed over silently, but one whose OnCreate fails leaves an error, which fails
    // the row even if a later candidate fits.
    SI<Interface> MakeChild(const char* interfaceId)
    {
        for (const ClassRow& row : m_candidates) {
            if (row.forms == ulmarsh::kCreateOnly) continue;
            SI<Interface> child = Create(row.typeId, interfaceId);
            if (child.Get() != nullptr) return child;
        }
        return SI<Interface>();
    }

    // The object's properties, or its content as one entry when it has no
    // property set.
    Description Describe(Interface* object, int depth)
    {
        Description result;
        if (SI<ulmarsh::IPropertySet> set{object}; set.Get() != nullptr) {
            for (unsigned i = 0; i < set->GetCount(); ++i) {
                result.emplace_back(NameOf(set->GetProperty(i), i), DescribeProperty(set->GetProperty(i), depth));
            }
        } else {
            result.emplace_back("(content)", DescribeContent(object, depth));
        }
        return result;
    }

    static std::string NameOf(IProperty* property, unsigned index)
    {
        // A property that is not a CProperty is named by its position from 0, so the third becomes
        // "#2" and can still be found from the message.
        auto* named = dynamic_cast<ulmarsh::CProperty*>(property);
        return named != nullptr ? named->GetName() : "#" + std::to_string(index);
    }

    // Spells a description out as one text: a=1 and b=2 give "{a=1 b=2 }". Nested objects thus
    // become a single value of their parent.
    static std::string Join(const Description& parts)
    {
        std::string text = "{";
        for (const auto& part : parts) text += part.first + "=" + part.second + " ";
        return text + "}";
    }

    std::string DescribeContent(Interface* object, int depth)
    {
        std::ostringstream out;
        if (SI<ulmarsh::IObjectCollection> list{object}; list.Get() != nullptr) {
            out << "[";
            for (int i = 0; i < list->GetCount(); ++i) out << Join(Describe(list->GetAt(i), depth + 1)) << " ";
            out << "]";
        } else if (SI<ulmarsh::IStringCollection> texts{object}; texts.Get() != nullptr) {
            out << "[";
            // The quotes make an empty entry visible: a collection with one empty text reads "[''
            // ]", one without entries "[]".
            for (int i = 0; i < texts->GetCount(); ++i) out << "'" << texts->GetAt(i) << "' ";
            out << "]";
        } else if (SI<ulmarsh::IWStringCollection> wide{object}; wide.Get() != nullptr) {
            out << "[";
            for (int i = 0; i < wide->GetCount(); ++i) {
                // Characters are written as numbers, so no conversion to a narrow encoding can
                // fail or merge two of them. With Unicode wide characters, as on Linux, "Ёжик"
                // reads "1025,1078,1080,1082,".
                for (const wchar_t* c = wide->GetAt(i); *c != L'\0'; ++c) out << static_cast<long>(*c) << ",";
                out << " ";
            }
            out << "]";
        } else if (SI<ulmarsh::ISerializible2Xml> serializible{object}; serializible.Get() != nullptr) {
            // An object that is no collection is represented by its XML text. One without an XML
            // form either gets a fixed text, so two such objects compare as equal.
            SI<ulmarsh::IXml> saved(m_factory.SaveObjectToXml("Object", serializible.Get(), 0), true);
            out << (saved.Get() != nullptr ? saved->GetXmlText(0) : std::string("(not saved)"));
        } else {
            out << "(an object)";
        }
        return out.str();
    }

    // Writes the value when the property is a Kind and tells whether it was. A mismatch writes
    // nothing, so calls can be chained with || until one fits.
    template <class Kind>
    static bool Value(IProperty* property, std::ostringstream& out)
    {
        Kind* typed = dynamic_cast<Kind*>(property);
        if (typed != nullptr) out << typed->Get();
        return typed != nullptr;
    }

    std::string DescribeProperty(IProperty* property, int depth)
    {
        using namespace ulmarsh;
        std::ostringstream out;
        // 17 significant digits tell any two different doubles apart. With the default of 6,
        // 1234567.25 and 1234567.5 would both read 1.23457e+06 and a loss would go unseen.
        out.precision(17);
        if (auto* text = dynamic_cast<CStrProperty*>(property)) {
            out << "'" << text->Value() << "'";
        } else if (auto* wide = dynamic_cast<CWStrProperty*>(property)) {
            for (const wchar_t* c = wide->Get(); *c != L'\0'; ++c) out << static_cast<long>(*c) << ",";
        } else if (Value<CStdProperty<int>>(property, out) || Value<CLongProperty>(property, out) ||
                   Value<CStdProperty<long long>>(property, out) || Value<CStdProperty<double>>(property, out) ||
                   Value<CStdProperty<bool>>(property, out)) {
        } else if (auto* child = dynamic_cast<CObjectPropertyBase*>(property)) {
            // While the saved form is compared, a child without an XML form is treated like a
            // missing one, since the restored object cannot have it.
            if (child->GetChild() == nullptr || (m_describingSaved && !HasXmlForm(child->GetChild()))) {
                out << "(empty)";
            } else {
                out << Join(Describe(child->GetChild(), depth + 1));
            }
        } else if (auto* embedded = dynamic_cast<CEmbeddedProperty*>(property)) {
            Description parts;
            unsigned i = 0;
            for (IProperty* inner : embedded->GetEmbeddedProperties().GetProperties()) {
                parts.emplace_back(NameOf(inner, i++), DescribeProperty(inner, depth));
            }
            out << Join(parts);
        } else {
            out << "(unknown kind)";
        }
        return out.str();
    }

    static bool HasXmlForm(Interface* object) { return SI<ulmarsh::ISerializible2Xml>(object).Get() != nullptr; }

    ulmarsh::CFactory& m_factory;
    // Held by reference, like the factory: both must outlive this object, which they do in
    // RoundTrip, where it is a temporary.
    const ChildClasses& m_childClasses;
    // Describing for the comparison with the restored object, where children
    // without an XML form count as empty.
    bool m_describingSaved;
    // The rows are copies, but their typeId pointers still point to the caller's strings.
    std::vector<ClassRow> m_candidates;
    std::string m_errors;
};

}  // namespace

::testing::AssertionResult RoundTrip(ulmarsh::CFactory& factory, const ClassRow& row,
                                     const std::vector<ClassRow>& classMap, const ChildClasses& childClasses)
{
    return CRoundTrip(factory, classMap, childClasses).Run(row);
}

void ExpectRoundTrips(ulmarsh::CFactory& factory, const std::vector<ClassRow>& classMap,
                      const ChildClasses& childClasses)
{
    // EXPECT_TRUE does not stop at a failure, so one run reports each failing class with the text
    // that Run built.
    for (const ClassRow& row : classMap) EXPECT_TRUE(RoundTrip(factory, row, classMap, childClasses));
}

std::vector<ClassRow> BuiltinClassRows()
{
    std::vector<ClassRow> rows;
    for (std::size_t i = 0; i < ulmarsh::kBuiltinClassCount; ++i) {
        rows.push_back({ulmarsh::kBuiltinClasses[i].typeId, ulmarsh::kBuiltinClasses[i].forms});
    }
    return rows;
}

}  // namespace test_support
