// CStdProperty<T>: a number or truth-value property.
#pragma once

#include <cstdint>

#include "property.h"
#include "xml_interface.h"

namespace ulmarsh {

// How a value type is written as an attribute and read back, with the
// document's rule for a missing attribute: int, double and bool read as 0,
// 0.0 and false; long and long long keep the value they had.
template <typename T>
struct CXmlForm;

template <>
struct CXmlForm<int>
{
    static void Save(IXml* node, const char* name, const int& value) { node->SetInt(name, value); }
    static void Load(IXml* node, const char* name, int& value) { node->GetInt(name, &value); }
};

template <>
struct CXmlForm<long long>
{
    static void Save(IXml* node, const char* name, const long long& value) { node->SetInt64(name, &value); }
    static void Load(IXml* node, const char* name, long long& value) { node->GetInt64(name, &value); }
};

template <>
struct CXmlForm<double>
{
    static void Save(IXml* node, const char* name, const double& value) { node->SetDouble(name, &value); }
    static void Load(IXml* node, const char* name, double& value) { node->GetDouble(name, &value); }
};

template <>
struct CXmlForm<bool>
{
    static void Save(IXml* node, const char* name, const bool& value) { node->SetBool(name, &value); }
    static void Load(IXml* node, const char* name, bool& value) { node->GetBool(name, &value); }
};

// The 32-bit "long" of the loyalty interfaces. Its value type is the same as
// int's on this platform, so its form is named rather than deduced.
struct CXmlLongForm
{
    static void Save(IXml* node, const char* name, const std::int32_t& value) { node->SetLong(name, &value); }
    static void Load(IXml* node, const char* name, std::int32_t& value) { node->GetLong(name, &value); }
};

template <typename T, typename Form = CXmlForm<T>>
class CStdProperty : public CProperty
{
public:
    // Accessor types of the accessor convention.
    typedef const T& GetType;
    typedef const T& SetType;

    // The property starts with start; a NULL xmlName is the name.
    CStdProperty(CPropertySetImpl& owner, const char* name, const char* xmlName = nullptr, const T& start = T())
        : CProperty(owner, name, xmlName), m_value(start)
    {
    }

    const T& Get() const { return m_value; }
    void Set(const T& value) { m_value = value; }

    // Target must be a property of the same value type and form.
    bool CopyTo(IProperty* target) override
    {
        CStdProperty* other = PropertyLike(*this, target);
        if (other == nullptr) return false;
        other->m_value = m_value;
        return true;
    }

protected:
    int SaveAs(IXml* node, int /*flags*/, const char* name) override
    {
        Form::Save(node, name, m_value);
        return 0;
    }

    int LoadAs(IXml* node, const char* name) override
    {
        Form::Load(node, name, m_value);
        return 0;
    }

private:
    T m_value;
};

// The 32-bit "long" property, written with SetLong and read with GetLong.
typedef CStdProperty<std::int32_t, CXmlLongForm> CLongProperty;

}  // namespace ulmarsh
