// CloneInto: what a copy's child takes for the source's child.
#pragma once

#include <cstring>

#include "clonable_interface.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "smart_interface.h"

namespace ulmarsh {

// Whether into, the list a copy holds, is another list than source, of
// source's class and configured name: one the copy's own OnCreate made where
// source's made source.
inline bool IsListLike(Interface* source, IObjectCollection* into)
{
    SI<IObjectCollection> list(source);
    if (list.Get() == nullptr || into == nullptr || list.Get() == into) return false;
    SI<IObject> from(source);
    SI<IObject> to(into);
    return from.Get() != nullptr && to.Get() != nullptr && std::strcmp(from->GetClassId(), to->GetClassId()) == 0 &&
           std::strcmp(from->GetConfigName(), to->GetConfigName()) == 0;
}

// The child a copy holds for source, a clonable child of the object copied,
// where the copy held held (NULL: nothing): held itself, given clones of
// source's entries, when held is an empty list like source (a copy's
// OnCreate makes its lists, which a clone of each would replace at once);
// else source's clone. Empty when an entry cannot be copied, as a failed
// clone is. Held's list part is asked for once: a copy has a dozen lists.
inline SI<Interface> CloneInto(IClonable* source, Interface* held)
{
    if (held != nullptr) {
        const SI<IObjectCollection> into(held);
        if (IsListLike(source, into.Get()) && into->GetCount() == 0) {
            SI<Interface> filled(held);
            return source->CopyTo(filled) ? filled : SI<Interface>();
        }
    }
    return source->Clone();
}

}  // namespace ulmarsh
