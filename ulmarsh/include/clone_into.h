// CloneInto: what a copy's child takes for the source's child.
#pragma once

#include <cstring>

#include "clonable_interface.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "smart_interface.h"

namespace ulmarsh {

// Whether held is a list other than source, of source's class and configured
// name: one the copy's own OnCreate made where source's made source.
inline bool IsListLike(Interface* source, Interface* held)
{
    SI<IObjectCollection> list(source);
    SI<IObjectCollection> into(held);
    if (list.Get() == nullptr || into.Get() == nullptr || list.Get() == into.Get()) return false;
    SI<IObject> from(source);
    SI<IObject> to(held);
    return from.Get() != nullptr && to.Get() != nullptr && std::strcmp(from->GetClassId(), to->GetClassId()) == 0 &&
           std::strcmp(from->GetConfigName(), to->GetConfigName()) == 0;
}

// The child a copy holds for source, a clonable child of the object copied,
// where the copy held held (NULL: nothing): held itself, given clones of
// source's entries, when held is an empty list like source (a copy's
// OnCreate makes its lists, which a clone of each would replace at once);
// else source's clone. Empty when an entry cannot be copied, as a failed
// clone is.
inline SI<Interface> CloneInto(IClonable* source, Interface* held)
{
    if (held != nullptr && IsListLike(source, held) && SI<IObjectCollection>(held)->GetCount() == 0) {
        SI<Interface> filled(held);
        return source->CopyTo(filled) ? filled : SI<Interface>();
    }
    return source->Clone();
}

}  // namespace ulmarsh
