/*
 * Keeps an extension's parameters as string pairs in the m_Params collection, which OnCreate makes
 * and OnDestroy releases. Lookups by index and by name both go through ParamAt, which throws
 * instead of returning null, so callers use its result unchecked.
 */
#include "extension.h"

#include <cstring>

#include "exception.h"
#include "string_pair_interface.h"

namespace loyalty {

using ulmarsh::IStringPair;
using ulmarsh::SI;

CExtension::CExtension(ulmarsh::ISysObject* node)
    : CObject(node),
      CInterfaceImpl<IExtension>(node),
      CSerializible2XmlImpl<CExtension>(node, &m_propertySet),
      CPythonObjectImpl<IExtension>(node, "loyalty::IExtension *")
{
}

int CExtension::OnCreate()
{
    m_Params.Create("Collection", this);
    return 0;
}

void CExtension::OnDestroy()
{
    m_Params.Release();
}

void CExtension::AddParam(const char* name, const char* value)
{
    m_Params.Add(name, value);
}

void CExtension::ClearParams()
{
    m_Params->Clear();
}

const char* CExtension::GetParamName(int index)
{
    return ParamAt(index)->GetName();
}

const char* CExtension::GetParamValue(int index)
{
    return ParamAt(index)->GetValue();
}

int CExtension::GetParamCount()
{
    return m_Params->GetCount();
}

const char* CExtension::GetParam(const char* name)
{
    // strcmp must not get a null pointer; a null name is answered like an unknown one.
    if (name == nullptr) return nullptr;
    const int count = m_Params->GetCount();
    for (int i = 0; i < count; ++i) {
        IStringPair* pair = ParamAt(i);
        // The match is case-sensitive and the first one wins: in a list holding a=1 then a=2, "a"
        // gives 1.
        if (std::strcmp(pair->GetName(), name) == 0) return pair->GetValue();
    }
    return nullptr;
}

IStringPair* CExtension::ParamAt(int index)
{
    // The list holds the pair; the smart pointer's reference is dropped at
    // once, so the pair is handed out as the list keeps it.
    SI<IStringPair> pair(m_Params->GetAt(index));
    if (pair.Get() == nullptr) ulmarsh::ThrowNullInterface();
    return pair.Get();
}

}  // namespace loyalty
