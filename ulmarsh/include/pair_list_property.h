// CPairListProperty: a list of name/value text pairs as one property.
#pragma once

#include "exception.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "object_property.h"
#include "string_pair_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

// The list is an object collection of string pairs, each created under the
// owner by the configured name pairName ("Classifier", "ExtensionParam").
// String pairs have no XML form, so the collection's own saved form has no
// entries for them: this property writes each pair beside that form, as a
// child element pairName with the attributes "Name" and "Value" inside the
// property's element, and reads them back as new pairs. A reader that knows
// only the collection's form still reads the element and skips the pairs.
// Copies are the collection's: each pair is cloned.
class CPairListProperty : public CObjectProperty<IObjectCollection>
{
public:
    // The form of a property table's entry: the fourth column names the
    // pairs (the list itself is made by the owner's OnCreate). pairName is a
    // text constant of the program.
    CPairListProperty(CPropertySetImpl& owner, const char* name, const char* xmlName, const char* pairName)
        : CObjectProperty<IObjectCollection>(owner, name, xmlName, nullptr),
          m_owner(owner.GetOwner()),
          m_pairName(pairName)
    {
    }

    // Appends a new pair of name and value (NULL stores ""). Throws
    // CException -401 when the list is empty or the pair cannot be created.
    void Add(const char* name, const char* value)
    {
        SI<IStringPair> pair;
        pair.Create(m_pairName, SI<IObject>(m_owner).Get());
        pair->SetName(name);
        pair->SetValue(value);
        (*this)->Add(pair.Get());
    }

protected:
    int SaveAs(IXml* node, int flags, const char* name) override
    {
        const int result = CObjectProperty<IObjectCollection>::SaveAs(node, flags, name);
        IObjectCollection* list = Get();
        CXmlNavigator navigator(node);
        if (result < 0 || list == nullptr || !navigator.FirstChild(name)) return result;
        for (int i = 0; i < list->GetCount(); ++i) {
            SI<IStringPair> pair(list->GetAt(i));
            if (pair.Get() == nullptr) continue;
            navigator.AddChild(m_pairName);
            navigator.SetString("Name", pair->GetName());
            navigator.SetString("Value", pair->GetValue());
            navigator.Parent();
        }
        return 0;
    }

    // The collection as the child-object property reads it, then the pairs
    // of the element appended to it. Throws -401 when a pair cannot be
    // created: a list read without it would lose data.
    int LoadAs(IXml* node, const char* name) override
    {
        CObjectProperty<IObjectCollection>::LoadAs(node, name);
        CXmlNavigator navigator(node);
        if (Get() == nullptr || !navigator.FirstChild(name) || !navigator.FirstChild(m_pairName)) return 0;
        do {
            Add(navigator.GetString("Name"), navigator.GetString("Value"));
        } while (navigator.NextSibling(m_pairName));
        return 0;
    }

private:
    ISysObject* m_owner;
    const char* m_pairName;
};

}  // namespace ulmarsh
