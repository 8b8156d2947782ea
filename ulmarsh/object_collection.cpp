#include "object_collection.h"

#include "factory_interface.h"
#include "xml_interface.h"

namespace ulmarsh {

CObjectCollection::CObjectCollection(ISysObject* node)
    : CObject(node),
      CInterfaceImpl<IObjectCollection>(node),
      CClonableImpl(node),
      CInterfaceImpl<ISerializible2Xml>(node)
{
}

CObjectCollection::~CObjectCollection() {}

void CObjectCollection::Add(Interface* item)
{
    m_items.emplace_back(item);
}

void CObjectCollection::Clear()
{
    // Emptied before the items go, so an item's destruction that comes back
    // to this list finds it consistent.
    std::vector<SI<Interface>> items;
    items.swap(m_items);
}

Interface* CObjectCollection::GetAt(int index)
{
    return index >= 0 && index < GetCount() ? m_items[index].Get() : nullptr;
}

int CObjectCollection::GetCount()
{
    return static_cast<int>(m_items.size());
}

const char* CObjectCollection::GetClassId()
{
    return TypeId;
}

bool CObjectCollection::CopyTo(const SI<Interface>& target)
{
    if (m_items.empty()) return true;
    SI<IObjectCollection> copies(target);
    // By position over the entries there were at the start: the target may be
    // this list itself, which grows meanwhile.
    const size_t count = m_items.size();
    for (size_t i = 0; i < count; ++i) {
        SI<IClonable> clonable(m_items[i]);
        if (clonable.Get() == nullptr) return false;
        SI<Interface> clone = clonable->Clone();
        // A failed clone would leave a hole in the copy: the copy fails.
        if (clone.Get() == nullptr) return false;
        copies->Add(clone);
    }
    return true;
}

int CObjectCollection::SaveToXml(IXml* xml, int flags)
{
    if (xml == nullptr) return -1;
    IFactory* factory = GetFactory();
    if (factory == nullptr) return 0;
    for (const SI<Interface>& item : m_items) {
        SI<ISerializible2Xml> serializible(item);
        if (serializible.Get() == nullptr) continue;
        SI<IXml> saved;
        saved.Attach(factory->SaveObjectToXml("item", serializible, flags));
        if (saved.Get() != nullptr) xml->AppendChildXml(saved);
    }
    return 0;
}

int CObjectCollection::LoadFromXml(IXml* xml)
{
    if (xml == nullptr) return -1;
    Clear();
    IFactory* factory = GetFactory();
    if (factory == nullptr || !xml->FirstChild("item")) return 0;
    do {
        SI<ISerializible2Xml> restored;
        restored.Attach(factory->RestoreObjectFromXml(xml, static_cast<IObject*>(this)));
        if (restored.Get() != nullptr) Add(restored);
    } while (xml->NextSibling("item"));
    return 0;
}

}  // namespace ulmarsh
