/*
 * Converts the stored wide text to KOI8-R when an attribute is written and back when it is read.
 */
#include "wstr_property.h"

#include "common/type_conv.h"
#include "xml_interface.h"

namespace ulmarsh {

namespace {
const char* const kXmlCharset = "KOI8-R";
}

bool CWStrProperty::CopyTo(IProperty* target)
{
    // A target of another kind gives NULL here, so false is returned and nothing is written.
    CWStrProperty* other = PropertyLike(*this, target);
    if (other == nullptr) return false;
    other->m_value = m_value;
    return true;
}

int CWStrProperty::SaveAs(IXml* node, int /*flags*/, const char* name)
{
    node->SetString(name, WideToCharset(m_value, kXmlCharset).c_str());
    return 0;
}

int CWStrProperty::LoadAs(IXml* node, const char* name)
{
    const char* text = node->GetString(name);
    m_value = text != nullptr ? CharsetToWide(text, kXmlCharset) : std::wstring();
    return 0;
}

}  // namespace ulmarsh
