// CXmlNavigator: a cursor guard for hand-written XML writers and readers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "xml_interface.h"

namespace ulmarsh {

// Counts how far it moved the document's cursor down and moves it back up as
// far when it goes out of scope, also when an exception leaves the scope.
// Move the cursor only through the navigator while it lives, and only below
// the element where it started: a walk over that element's own siblings
// cannot be undone.
class CXmlNavigator
{
public:
    explicit CXmlNavigator(IXml* xml) : m_xml(xml), m_depth(0) {}
    CXmlNavigator(const CXmlNavigator&) = delete;
    CXmlNavigator& operator=(const CXmlNavigator&) = delete;
    ~CXmlNavigator()
    {
        for (; m_depth > 0; --m_depth) m_xml->Parent();
    }

    // A new child element tag of the cursor element becomes the cursor.
    void AddChild(const char* tag)
    {
        m_xml->AddChild(tag);
        ++m_depth;
    }
    // The first child element tag becomes the cursor (true); none: false and
    // the cursor stays.
    bool FirstChild(const char* tag)
    {
        const bool found = m_xml->FirstChild(tag);
        if (found) ++m_depth;
        return found;
    }
    // The same for a child the form requires: without one it throws
    // std::runtime_error "элемент не найден" (a hand-written reader's
    // boundary turns it into -1).
    void EnterRequiredChild(const char* tag)
    {
        if (!FirstChild(tag)) throw std::runtime_error("элемент не найден");
    }
    // The next sibling element tag becomes the cursor (true); none: the
    // document moves the cursor up to the parent and the result is false.
    bool NextSibling(const char* tag)
    {
        const bool found = m_xml->NextSibling(tag);
        if (!found) --m_depth;
        return found;
    }
    // The parent element becomes the cursor (true); false on the root.
    bool Parent()
    {
        const bool moved = m_xml->Parent();
        if (moved) --m_depth;
        return moved;
    }

    // Attributes of the cursor element, as the document's operations.
    void SetInt(const char* name, int value) { m_xml->SetInt(name, value); }
    void SetLong(const char* name, const std::int32_t* value) { m_xml->SetLong(name, value); }
    void SetString(const char* name, const char* value) { m_xml->SetString(name, value); }
    void SetString(const char* name, const std::string& value) { m_xml->SetString(name, value.c_str()); }
    void SetDouble(const char* name, const double* value) { m_xml->SetDouble(name, value); }
    void SetInt64(const char* name, const long long* value) { m_xml->SetInt64(name, value); }
    void SetBool(const char* name, const bool* value) { m_xml->SetBool(name, value); }
    const char* GetString(const char* name) { return m_xml->GetString(name); }
    const char* GetInt(const char* name, int* out) { return m_xml->GetInt(name, out); }
    const char* GetLong(const char* name, std::int32_t* out) { return m_xml->GetLong(name, out); }
    const char* GetDouble(const char* name, double* out) { return m_xml->GetDouble(name, out); }
    const char* GetInt64(const char* name, long long* out) { return m_xml->GetInt64(name, out); }
    void GetBool(const char* name, bool* out) { m_xml->GetBool(name, out); }

    IXml* GetXml() const { return m_xml; }

private:
    IXml* m_xml;
    int m_depth;
};

}  // namespace ulmarsh
