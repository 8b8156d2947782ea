// CObjectCollection: a list of objects, "ulmarsh::IObjectCollection", with
// copies through cloning and an XML form through the factory.
#pragma once

#include <vector>

#include "clonable.h"
#include "interface_impl.h"
#include "object.h"
#include "object_collection_interface.h"
#include "serializible2xml_interface.h"
#include "smart_interface.h"

namespace ulmarsh {

// Each entry holds its item's "ulmarsh::Interface" with one reference, or
// nothing (an empty entry); the list releases every item when it is cleared
// or destroyed.
class CObjectCollection : public CObject,
                          public CInterfaceImpl<IObjectCollection>,
                          public CClonableImpl,
                          public CInterfaceImpl<ISerializible2Xml>
{
public:
    static constexpr const char* TypeId = "99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0";

    explicit CObjectCollection(ISysObject* node);
    ~CObjectCollection() override;

    // IObjectCollection
    void Add(Interface* item) override;
    void Clear() override;
    Interface* GetAt(int index) override;
    int GetCount() override;

    // Both the object's and the XML form's class identifier.
    const char* GetClassId() override;

    // IClonable: appends a clone of every entry to target's entries. False at
    // the first entry that is empty, not clonable, or whose clone fails; the
    // copies made so far stay in target. Throws CException -401 when target
    // is no object collection, at the first clone it would receive (so an
    // empty list never looks at target).
    bool CopyTo(const SI<Interface>& target) override;

    // ISerializible2Xml: one child element "item" per entry that has an XML
    // form, holding the item's saved form (through the factory; flags go to
    // it unchanged). Entries without one are left out. 0; -1 for a NULL
    // document.
    int SaveToXml(IXml* xml, int flags) override;
    // Replaces the entries by the objects restored from the "item" children
    // of the cursor element; an item that cannot be restored is skipped. The
    // cursor ends where it started. 0; -1 for a NULL document (the entries
    // are left as they were).
    int LoadFromXml(IXml* xml) override;

private:
    std::vector<SI<Interface>> m_items;
};

}  // namespace ulmarsh
