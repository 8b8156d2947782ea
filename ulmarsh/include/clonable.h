// CClonableImpl: cloning through the factory, over an object's CopyTo.
#pragma once

#include "clonable_interface.h"
#include "factory_interface.h"
#include "interface_impl.h"
#include "sys_object_interface.h"

namespace ulmarsh {

// The IClonable part of an object; the class that derives from it gives
// CopyTo and the Interface operations.
class CClonableImpl : public CInterfaceImpl<IClonable>
{
public:
    // Registers "ulmarsh::IClonable" with node and holds a reference on it.
    explicit CClonableImpl(ISysObject* node) : CInterfaceImpl<IClonable>(node), m_owner(node) { m_owner->AddRef(); }
    ~CClonableImpl() override { m_owner->Release(); }

    // Asks the factory for an object created like this one and copies this
    // one into it; the new object is kept only when the copy succeeds.
    SI<Interface> Clone() override
    {
        IFactory* factory = m_owner->GetFactory();
        if (factory == nullptr) return SI<Interface>();
        // The factory's reference passes to the smart pointer.
        SI<Interface> copy(factory->CreateSimilarObject(m_owner, Interface::IID), true);
        if (CopyTo(copy)) return copy;
        return SI<Interface>();
    }

protected:
    ISysObject* m_owner;
};

}  // namespace ulmarsh
