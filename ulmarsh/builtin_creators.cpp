/*
 * Generates one creator function for each row of the built-in class list, all sharing CreateAs.
 */
#include "builtin_creators.h"

#include "log_writer.h"
#include "object_collection.h"
#include "smart_interface.h"
#include "string_collection.h"
#include "string_object.h"
#include "string_pair.h"
#include "wrapper.h"
#include "wstring_collection.h"
#include "wstring_object.h"
#include "wstring_pair.h"
#include "xml.h"

namespace ulmarsh {

namespace {

// The smart pointer drops the object's first reference on return, leaving the caller the one added
// by QueryInterface.
template <class T, class I>
Interface* CreateAs(ISysObject* node)
{
    SI<Interface> object;
    object.Attach(CreateObjectOf<T>(node));
    return object->QueryInterface(I::IID);
}

// Compares texts at compile time, where strcmp cannot be used; "ab" and "a" differ at the second
// step, 'b' against the terminator.
constexpr bool SameText(const char* a, const char* b)
{
    return *a == *b && (*a == '\0' || SameText(a + 1, b + 1));
}

}  // namespace

// The build stops if a row's identifier differs from the class's own TypeId.
#define BUILTIN_CREATOR(name, typeId, cls, iface, forms)                                 \
    static_assert(SameText(typeId, cls::TypeId), "type identifier of " #cls " differs"); \
    Interface* Create##name(ISysObject* node)                                            \
    {                                                                                    \
        return CreateAs<cls, iface>(node);                                               \
    }
#include "builtin_creators.def"
#undef BUILTIN_CREATOR

}  // namespace ulmarsh
