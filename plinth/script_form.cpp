/*
 * Offers the kit's XML document operations over a tree of CScriptElement. m_path is the cursor:
 * its front is the root passed to the constructor, its back the element that setters write and
 * getters read. AddChild and FirstChild step down, NextSibling moves across and Parent steps up.
 * Values are held as text, formatted by the setters and parsed again by the getters. TinyXML is
 * used only to print the tree and to read in another document's element.
 */
#include "script_form.h"

#include "common/type_conv.h"
#include "common/xml_document.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

CScriptForm::CScriptForm(CScriptElement& root) : m_path{&root} {}

ulmarsh::Interface* CScriptForm::QueryInterface(const char* id)
{
    if (id == nullptr || (std::strcmp(id, ulmarsh::IXml::IID) != 0 && std::strcmp(id, ulmarsh::Interface::IID) != 0))
        return nullptr;
    // A successful query counts as a new reference, which the caller gives back with Release.
    AddRef();
    return this;
}

int CScriptForm::Release()
{
    return --m_references;
}

int CScriptForm::AddRef()
{
    return ++m_references;
}

void CScriptForm::SetRootName(const char* name)
{
    m_path.front()->name = name != nullptr ? name : "";
}

const char* CScriptForm::GetRootName()
{
    return m_path.front()->name.c_str();
}

// Adds a new element even when one with this tag exists, and leaves the cursor on it; the writer
// calls Parent to get back.
void CScriptForm::AddChild(const char* tag)
{
    CScriptElement& parent = Cursor();
    parent.children.emplace_back();
    parent.children.back().name = tag != nullptr ? tag : "";
    m_path.push_back(&parent.children.back());
}

bool CScriptForm::FirstChild(const char* tag)
{
    if (tag == nullptr) return false;
    // A miss leaves the cursor where it was, unlike a miss in NextSibling.
    for (CScriptElement& child : Cursor().children) {
        if (child.name == tag) {
            m_path.push_back(&child);
            return true;
        }
    }
    return false;
}

bool CScriptForm::NextSibling(const char* tag)
{
    if (tag != nullptr && m_path.size() > 1) {
        std::vector<CScriptElement>& siblings = m_path[m_path.size() - 2]->children;
        // The current index comes from the element's address within its parent's vector. With
        // children a, b, a and the cursor on the first a, the search for a starts at 1, skips b
        // and stops at 2; the next call starts at 3, finds nothing and climbs to the parent.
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

bool CScriptForm::Parent()
{
    // The root is never popped, so Cursor has an element to return at any time.
    if (m_path.size() == 1) return false;
    m_path.pop_back();
    return true;
}

void CScriptForm::SetAttribute(const char* name, std::string_view value)
{
    if (name != nullptr) Cursor().SetAttribute(name, value);
}

template <typename T>
void CScriptForm::SetNumber(const char* name, T value)
{
    // The same digits as the document object's printf, without parsing a
    // format: the forms write a dozen numbers an object.
    char digits[24];
    // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough. to_chars
    // writes no terminating NUL, which is why the length is taken from the end it returns.
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetAttribute(name, std::string_view(digits, static_cast<size_t>(end - digits)));
}

void CScriptForm::SetInt(const char* name, int value)
{
    SetNumber(name, value);
}

void CScriptForm::SetLong(const char* name, const std::int32_t* value)
{
    if (value != nullptr) SetNumber(name, static_cast<long long>(*value));
}

void CScriptForm::SetString(const char* name, const char* value)
{
    // NULL still sets the attribute, to empty text, whereas the setters taking a pointer to a
    // number or bool write nothing for NULL.
    SetAttribute(name, value != nullptr ? value : "");
}

void CScriptForm::SetDouble(const char* name, const double* value)
{
    if (value == nullptr) return;
    char buffer[256];
    // Six decimals are kept: 1.5 is stored as "1.500000" and 0.1234567 as "0.123457".
    std::snprintf(buffer, sizeof buffer, "%f", *value);
    SetAttribute(name, buffer);
}

void CScriptForm::SetInt64(const char* name, const long long* value)
{
    if (value != nullptr) SetNumber(name, *value);
}

void CScriptForm::SetBool(const char* name, const bool* value)
{
    if (value != nullptr) SetAttribute(name, *value ? "1" : "0");
}

const char* CScriptForm::GetString(const char* name)
{
    // NULL means the attribute is missing; one that is present but empty gives "".
    const std::string* value = name != nullptr ? Cursor().Attribute(name) : nullptr;
    return value != nullptr ? value->c_str() : nullptr;
}

const char* CScriptForm::GetInt(const char* name, int* out)
{
    const char* text = GetString(name);
    // A missing attribute sets out to 0 here and in GetDouble. GetLong and GetInt64 leave out
    // untouched, so their callers need to set it beforehand.
    if (out != nullptr) *out = text != nullptr ? std::atoi(text) : 0;
    return text;
}

const char* CScriptForm::GetLong(const char* name, std::int32_t* out)
{
    const char* text = GetString(name);
    // The low 32 bits of the 64-bit result are kept, so 4294967295 becomes -1.
    if (text != nullptr && out != nullptr)
        *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(StringToInt64(text)));
    return text;
}

const char* CScriptForm::GetDouble(const char* name, double* out)
{
    const char* text = GetString(name);
    if (out != nullptr) *out = text != nullptr ? std::atof(text) : 0.0;
    return text;
}

const char* CScriptForm::GetInt64(const char* name, long long* out)
{
    const char* text = GetString(name);
    if (text != nullptr && out != nullptr) *out = StringToInt64(text);
    return text;
}

void CScriptForm::GetBool(const char* name, bool* out)
{
    const char* text = GetString(name);
    // Text that does not start with a number, such as "true", reads as false because atoi gives 0
    // for it.
    if (out != nullptr) *out = text != nullptr && std::atoi(text) != 0;
}

void CScriptForm::AppendChildXml(ulmarsh::IXml* other)
{
    if (other == nullptr) return;
    // Through the text, as the document object copies: reading it back
    // changes some values (a character reference printed as it stands is
    // read as its character), and the script sees what that reading gives.
    const std::string text = other->GetXmlText(2);
    CXmlDocument parsed("XmlView");
    parsed.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    const TiXmlElement* element = parsed.Error() ? nullptr : parsed.RootElement();
    if (element == nullptr) return;
    // Nothing is added until the text has parsed. The cursor stays on the parent, unlike after
    // AddChild.
    CScriptElement& parent = Cursor();
    parent.children.emplace_back();
    ReadTinyXml(*element, parent.children.back());
}

const char* CScriptForm::GetXmlText(int flags)
{
    // Bits other than the lowest two are ignored: 1, 2 and 3 print the cursor's element without a
    // declaration, while 0 or 4 prints the document from the root, wherever the cursor is.
    if ((flags & 3) != 0) {
        TiXmlElement* element = MakeTinyXml(Cursor());
        std::ostringstream stream;
        stream << *element;
        delete element;
        // Kept in a member so that the returned pointer outlives the call; the next GetXmlText
        // replaces the text.
        m_text = stream.str();
    } else {
        m_text = PrintDocument(*m_path.front());
    }
    return m_text.c_str();
}

int CScriptForm::LoadFromString(const char* /*text*/)
{
    return -1;
}
