// CTextCollection: a list of texts as a framework object with an XML form and
// copies; CStringCollection and CWStringCollection differ only in the kind of
// text.
#pragma once

#include <vector>

#include "clonable.h"
#include "interface_impl.h"
#include "object.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

// I is IStringCollection or IWStringCollection. Traits gives the text type
// (String), the class's type identifier (TypeId) and the XML encoding of a
// text (ToXml, FromXml). Clonable, so that an object holding a list of texts
// (a product group's products) can be cloned.
template <class I, class Traits>
class CTextCollection : public CObject,
                        public CInterfaceImpl<I>,
                        public CClonableImpl,
                        public CInterfaceImpl<ISerializible2Xml>
{
    typedef typename Traits::String String;
    typedef typename String::value_type Char;

public:
    explicit CTextCollection(ISysObject* node)
        : CObject(node), CInterfaceImpl<I>(node), CClonableImpl(node), CInterfaceImpl<ISerializible2Xml>(node)
    {
    }

    // NULL appends the empty text.
    void Add(const Char* text) override { m_texts.push_back(text != nullptr ? String(text) : String()); }
    void Clear() override { m_texts.clear(); }
    // NULL for an index outside the list, rather than a read past it.
    const Char* GetAt(int index) override
    {
        return index >= 0 && index < GetCount() ? m_texts[index].c_str() : nullptr;
    }
    int GetCount() override { return static_cast<int>(m_texts.size()); }

    // IClonable: appends this list's texts to target's. Throws CException
    // -401 when target is no list of this kind and this list is not empty.
    bool CopyTo(const SI<Interface>& target) override
    {
        if (m_texts.empty()) return true;
        SI<I> copies(target);
        // Over a copy: the target may be this list itself.
        const std::vector<String> texts = m_texts;
        for (const String& text : texts) copies->Add(text.c_str());
        return true;
    }

    // Both the object's and the XML form's class identifier.
    const char* GetClassId() override { return Traits::TypeId; }

    // One child element "string" per text, its attribute "value" the text;
    // flags are not used. 0; -1 for a NULL document.
    int SaveToXml(IXml* xml, int /*flags*/) override
    {
        if (xml == nullptr) return -1;
        for (const String& text : m_texts) {
            xml->AddChild("string");
            xml->SetString("value", Traits::ToXml(text).c_str());
            xml->Parent();
        }
        return 0;
    }

    // Replaces the list by the "string" children of the cursor element; one
    // without "value" reads as the empty text, so positions are kept. The
    // cursor ends where it started. 0; -1 for a NULL document (the list is
    // left as it was).
    int LoadFromXml(IXml* xml) override
    {
        if (xml == nullptr) return -1;
        Clear();
        if (!xml->FirstChild("string")) return 0;
        do {
            const char* value = xml->GetString("value");
            m_texts.push_back(value != nullptr ? Traits::FromXml(value) : String());
        } while (xml->NextSibling("string"));
        return 0;
    }

private:
    std::vector<String> m_texts;
};

}  // namespace ulmarsh
