// CFormWriter: the target an object writes its XML form into where no
// document object is needed.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/form_element.h"
#include "common/type_conv.h"
#include "common/xml_document.h"
#include "cursor_copy.h"
#include "xml_interface.h"

namespace ulmarsh {

// A document for writers only: the object's own XML writer (its SaveToXml,
// or its properties') writes through the document operations as into the
// kit's document object, and every element, attribute and value ends in
// root exactly as that object would hold it, without a TinyXML document
// behind. Attributes are formatted as that object formats them. Reading
// text in (LoadFromString) is not offered. It lives on its user's stack:
// references are counted but never free it.
class CFormWriter : public IXml
{
public:
    explicit CFormWriter(CFormElement& root)
    {
        // Room for the depth of the kit's forms: the path grows once.
        m_path.reserve(kDepthReserved);
        m_path.push_back(&root);
    }
    CFormWriter(const CFormWriter&) = delete;
    CFormWriter& operator=(const CFormWriter&) = delete;

    // Interface: "ulmarsh::IXml_V2" and "ulmarsh::Interface" only.
    Interface* QueryInterface(const char* id) override
    {
        if (id == nullptr || (std::strcmp(id, IXml::IID) != 0 && std::strcmp(id, Interface::IID) != 0)) return nullptr;
        AddRef();
        return this;
    }
    int Release() override { return --m_references; }
    int AddRef() override { return ++m_references; }

    void SetRootName(const char* name) override { m_path.front()->name = name != nullptr ? name : ""; }
    const char* GetRootName() override { return m_path.front()->name.c_str(); }

    void AddChild(const char* tag) override
    {
        CFormElement& parent = Cursor();
        // Room for the children an element of the kit's forms has: moving
        // the elements written so far as the list grows cost more than the
        // writing.
        if (parent.children.empty()) parent.children.reserve(kChildrenReserved);
        parent.children.push_back(CFormElement{tag != nullptr ? tag : "", {}, {}});
        m_path.push_back(&parent.children.back());
    }

    bool FirstChild(const char* tag) override
    {
        if (tag == nullptr) return false;
        for (CFormElement& child : Cursor().children) {
            if (child.name == tag) {
                m_path.push_back(&child);
                return true;
            }
        }
        return false;
    }

    bool NextSibling(const char* tag) override
    {
        if (tag != nullptr && m_path.size() > 1) {
            std::vector<CFormElement>& siblings = m_path[m_path.size() - 2]->children;
            for (size_t i = static_cast<size_t>(m_path.back() - siblings.data()) + 1; i < siblings.size(); ++i) {
                if (siblings[i].name == tag) {
                    m_path.back() = &siblings[i];
                    return true;
                }
            }
        }
        // The walk over children of one name ends back on their parent.
        Parent();
        return false;
    }

    bool Parent() override
    {
        if (m_path.size() == 1) return false;
        m_path.pop_back();
        return true;
    }

    void SetInt(const char* name, int value) override { SetNumber(name, value); }
    void SetLong(const char* name, const std::int32_t* value) override
    {
        if (value != nullptr) SetNumber(name, static_cast<long long>(*value));
    }
    void SetString(const char* name, const char* value) override { SetAttribute(name, value != nullptr ? value : ""); }
    void SetDouble(const char* name, const double* value) override
    {
        if (value == nullptr) return;
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%f", *value);
        SetAttribute(name, buffer);
    }
    void SetInt64(const char* name, const long long* value) override
    {
        if (value != nullptr) SetNumber(name, *value);
    }
    void SetBool(const char* name, const bool* value) override
    {
        if (value != nullptr) SetAttribute(name, *value ? "1" : "0");
    }

    const char* GetString(const char* name) override
    {
        const std::string* value = name != nullptr ? Cursor().Attribute(name) : nullptr;
        return value != nullptr ? value->c_str() : nullptr;
    }
    const char* GetInt(const char* name, int* out) override
    {
        const char* text = GetString(name);
        if (out != nullptr) *out = text != nullptr ? std::atoi(text) : 0;
        return text;
    }
    const char* GetLong(const char* name, std::int32_t* out) override
    {
        const char* text = GetString(name);
        if (text != nullptr && out != nullptr)
            *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(StringToInt64(text)));
        return text;
    }
    const char* GetDouble(const char* name, double* out) override
    {
        const char* text = GetString(name);
        if (out != nullptr) *out = text != nullptr ? std::atof(text) : 0.0;
        return text;
    }
    const char* GetInt64(const char* name, long long* out) override
    {
        const char* text = GetString(name);
        if (text != nullptr && out != nullptr) *out = StringToInt64(text);
        return text;
    }
    void GetBool(const char* name, bool* out) override
    {
        const char* text = GetString(name);
        if (out != nullptr) *out = text != nullptr && std::atoi(text) != 0;
    }

    // A copy of other's cursor element, as the document object takes it
    // (ReadBackCursor).
    void AppendChildXml(IXml* other) override
    {
        CXmlDocument parsed("XmlView");
        const TiXmlElement* element = ReadBackCursor(other, &parsed);
        if (element == nullptr) return;
        CFormElement& parent = Cursor();
        parent.children.emplace_back();
        ReadTinyXml(*element, parent.children.back());
    }

    // The whole document, or with flags bit 2 (or bit 1) the cursor element,
    // in stream form.
    const char* GetXmlText(int flags) override
    {
        if ((flags & 3) != 0) {
            m_text.clear();
            AppendStreamForm(Cursor(), m_text);
        } else {
            m_text = PrintDocument(*m_path.front());
        }
        return m_text.c_str();
    }

    // -1: the form only takes what is written into it.
    int LoadFromString(const char* /*text*/) override { return -1; }

private:
    CFormElement& Cursor() { return *m_path.back(); }
    void SetAttribute(const char* name, std::string_view value)
    {
        if (name != nullptr) Cursor().SetAttribute(name, value);
    }
    // The same digits as the document object's "%d" and "%lld", without
    // parsing a format: the forms write a dozen numbers an object.
    template <typename T>
    void SetNumber(const char* name, T value)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        SetAttribute(name, std::string_view(digits, static_cast<size_t>(end - digits)));
    }

    static constexpr size_t kDepthReserved = 8;
    static constexpr size_t kChildrenReserved = 8;
    // From the root down to the cursor: a child's siblings are added only
    // while the cursor is on their parent, so these stay valid.
    std::vector<CFormElement*> m_path;
    int m_references = 1;
    std::string m_text;
};

}  // namespace ulmarsh
