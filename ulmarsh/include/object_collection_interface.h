#pragma once
// A list of objects.

#include "interface.h"

namespace ulmarsh {

class IObjectCollection : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IObjectCollection";

    // Appends item; the list takes a reference of its own (on the item's
    // "ulmarsh::Interface"), the caller keeps its own. NULL appends an empty
    // entry, which counts and reads back as NULL.
    virtual void Add(Interface* item) = 0;
    // Releases every item and empties the list.
    virtual void Clear() = 0;
    // The item at index without a reference added (the list keeps it alive
    // while it holds it); NULL for an empty entry or an index outside
    // 0..GetCount()-1.
    virtual Interface* GetAt(int index) = 0;
    // Number of entries, empty ones included.
    virtual int GetCount() = 0;
    ~IObjectCollection() override {}
};

}  // namespace ulmarsh
