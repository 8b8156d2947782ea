// CInterfaceImpl<I>: one interface part of an object.
#pragma once

#include "interface.h"
#include "smart_interface.h"
#include "sys_object_interface.h"

namespace ulmarsh {

// The part registers its identifier with the object's configuration node while
// it exists, so the node answers QueryInterface(I::IID) with it. Parts are
// constructed base first, so where two parts share an identifier the one
// constructed last (the most derived class's) answers.
template <class I>
class CInterfaceImpl : public I, public IInterfaceImpl
{
public:
    // Throws -401 when node does not answer "ulmarsh::ISysObject_V7".
    explicit CInterfaceImpl(Interface* node) : m_sysObject(node) { m_sysObject->RegisterInterface(this); }
    // A node given as one is held as it is: asking it for itself gives the
    // same, at a query per part of every object made.
    explicit CInterfaceImpl(ISysObject* node)
    {
        if (node != nullptr) {
            node->AddRef();
            m_sysObject.Attach(node);
        }
        m_sysObject->RegisterInterface(this);
    }
    CInterfaceImpl(const CInterfaceImpl&) = delete;
    CInterfaceImpl& operator=(const CInterfaceImpl&) = delete;

    ~CInterfaceImpl() override
    {
        if (m_sysObject.Get() != nullptr) m_sysObject.Get()->UnregisterInterface(this);
    }

    const char* GetInterfaceName() override { return I::IID; }

    Interface* GetInterface() override
    {
        I* self = this;
        self->AddRef();
        return self;
    }

private:
    SI<ISysObject> m_sysObject;
};

}  // namespace ulmarsh
