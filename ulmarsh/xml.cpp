/*
 * Keeps one TinyXML tree and a cursor into it: moves change the cursor, and the attribute calls
 * read or write the element it stands on. Reset and LoadFromString replace the whole tree and set
 * the cursor anew, leaving an element as the last top-level node, which the root accessors rely
 * on. The typed setters turn a value into text for SetAttribute; the typed getters parse what
 * GetString finds.
 */
#include "xml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/type_conv.h"
#include "cursor_copy.h"
#include "common/xml_text.h"

namespace ulmarsh {

namespace {

const char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The root is the last top-level node; NULL when that is no element.
TiXmlElement* RootOf(TiXmlDocument& document)
{
    // A comment after the root's closing tag becomes the last node, so the result is then NULL and
    // LoadFromString answers -1.
    TiXmlNode* last = document.LastChild();
    return last != nullptr ? last->ToElement() : nullptr;
}

// The file printer's form of element, through a temporary file as TinyXML
// prints only to files that way. False when no temporary file can be made.
bool PrintIndented(const TiXmlElement& element, std::string& out)
{
    FILE* file = std::tmpfile();
    if (file == nullptr) return false;
    element.Print(file, 0);
    // Between writing and reading, an update stream needs a flush or a repositioning; rewind also
    // makes the reading begin at the start.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    out.swap(text);
    return true;
}

}  // namespace

CXml::CXml(ISysObject* node) : CObject(node), m_document("XmlView"), m_cursor(nullptr)
{
    // The cursor is NULL only until this call; the other methods use it without a check.
    Reset();
}

CXml::~CXml() {}

Interface* CXml::QueryAggregated(const char* id)
{
    if (id != nullptr && std::strcmp(id, IXml::IID) == 0) {
        IXml* part = this;
        part->AddRef();
        return part;
    }
    if (id != nullptr && std::strcmp(id, IXml_V1::IID) == 0) {
        IXml_V1* part = this;
        part->AddRef();
        return part;
    }
    if (id != nullptr && std::strcmp(id, IXmlTree::IID) == 0) {
        IXmlTree* part = this;
        part->AddRef();
        return part;
    }
    return CObject::QueryAggregated(id);
}

void CXml::Reset()
{
    // Clear deletes the nodes, the one under the cursor included, so the cursor must be set again.
    // The declaration is linked first because RootOf takes the last node.
    m_document.Clear();
    m_document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    m_cursor = m_document.LinkEndChild(new TiXmlElement(""))->ToElement();
}

void CXml::SetRootName(const char* name)
{
    RootOf(m_document)->SetValue(name != nullptr ? name : "");
}

const char* CXml::GetRootName()
{
    return RootOf(m_document)->Value();
}

const TiXmlElement* CXml::GetRootElement()
{
    return RootOf(m_document);
}

void CXml::AddChild(const char* tag)
{
    // The cursor moves onto the new element, so attributes set next land there; a matching Parent
    // call is needed before adding a sibling.
    m_cursor = m_cursor->LinkEndChild(new TiXmlElement(tag != nullptr ? tag : ""))->ToElement();
}

bool CXml::FirstChild(const char* tag)
{
    if (tag == nullptr) return false;
    TiXmlElement* child = m_cursor->FirstChildElement(tag);
    if (child == nullptr) return false;
    m_cursor = child;
    return true;
}

// With three children "a", FirstChild and two calls return true; the third call returns false with
// the cursor back on the parent, so a further Parent call would climb a level too far.
bool CXml::NextSibling(const char* tag)
{
    TiXmlElement* sibling = tag != nullptr ? m_cursor->NextSiblingElement(tag) : nullptr;
    if (sibling != nullptr) {
        m_cursor = sibling;
        return true;
    }
    // The walk over children of one name ends back on their parent.
    Parent();
    return false;
}

bool CXml::Parent()
{
    TiXmlNode* parent = m_cursor->Parent();
    // The root's parent is the document, which is no element, so the cursor cannot climb above the
    // root.
    TiXmlElement* element = parent != nullptr ? parent->ToElement() : nullptr;
    if (element == nullptr) return false;
    m_cursor = element;
    return true;
}

void CXml::SetAttribute(const char* name, const char* value)
{
    if (name == nullptr) return;
    m_cursor->SetAttribute(name, value);
}

void CXml::SetInt(const char* name, int value)
{
    SetAttribute(name, IntToString(value).c_str());
}

void CXml::SetLong(const char* name, const std::int32_t* value)
{
    // Written widened, as a 64-bit number.
    if (value != nullptr) SetAttribute(name, Int64ToString(static_cast<long long>(*value)).c_str());
}

void CXml::SetString(const char* name, const char* value)
{
    SetAttribute(name, value != nullptr ? value : "");
}

void CXml::SetDouble(const char* name, const double* value)
{
    if (value == nullptr) return;
    char buffer[256];
    // Six decimals are kept: 0.1234567 is stored as "0.123457".
    std::snprintf(buffer, sizeof buffer, "%f", *value);
    SetAttribute(name, buffer);
}

void CXml::SetInt64(const char* name, const long long* value)
{
    if (value != nullptr) SetAttribute(name, Int64ToString(*value).c_str());
}

void CXml::SetBool(const char* name, const bool* value)
{
    if (value != nullptr) SetAttribute(name, *value ? "1" : "0");
}

const char* CXml::GetString(const char* name)
{
    return name != nullptr ? m_cursor->Attribute(name) : nullptr;
}

const char* CXml::GetInt(const char* name, int* out)
{
    const char* text = GetString(name);
    // atoi gives 0 for text that is no number, so only a NULL result tells a missing attribute
    // from a zero.
    if (out != nullptr) *out = text != nullptr ? std::atoi(text) : 0;
    return text;
}

// "4294967297", which is 2^32 + 1, gives 1.
const char* CXml::GetLong(const char* name, std::int32_t* out)
{
    const char* text = GetString(name);
    if (text != nullptr && out != nullptr) {
        // Keeps the low 32 bits of what does not fit.
        *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(StringToInt64(text)));
    }
    return text;
}

const char* CXml::GetDouble(const char* name, double* out)
{
    const char* text = GetString(name);
    if (out != nullptr) *out = text != nullptr ? std::atof(text) : 0.0;
    return text;
}

const char* CXml::GetInt64(const char* name, long long* out)
{
    const char* text = GetString(name);
    if (text != nullptr && out != nullptr) *out = StringToInt64(text);
    return text;
}

void CXml::GetBool(const char* name, bool* out)
{
    const char* text = GetString(name);
    // "2" reads as true, but "true" reads as false, since atoi finds no number in it.
    if (out != nullptr) *out = text != nullptr && std::atoi(text) != 0;
}

void CXml::AppendChildXml(IXml* other)
{
    CXmlDocument parsed("XmlView");
    const TiXmlElement* element = ReadBackCursor(other, &parsed);
    // Inserts a clone, finished before it is linked, so appending the cursor element to itself
    // does not loop, and the new child outlives parsed.
    if (element != nullptr) m_cursor->InsertEndChild(*element);
}

const char* CXml::GetXmlText(int flags)
{
    if (flags & 1) {
        PrintIndented(*m_cursor, m_text);
    } else {
        m_text.clear();
        // Objects' forms run to a kilobyte or two: most take one allocation.
        m_text.reserve(2048);
        if (flags & 2) {
            xml_text::AppendStreamForm(*m_cursor, m_text);
        } else {
            xml_text::AppendStreamForm(m_document, m_text);
        }
    }
    return m_text.c_str();
}

int CXml::LoadFromString(const char* text)
{
    if (text == nullptr) {
        Reset();
        return -1;
    }
    m_document.Clear();
    m_document.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    TiXmlElement* root = m_document.Error() ? nullptr : RootOf(m_document);
    if (root == nullptr) {
        // Callers drop a document that failed to load; keep the cursor valid.
        Reset();
        return -1;
    }
    TiXmlNode* first = m_document.FirstChild();
    if (first->ToDeclaration() != nullptr) {
        m_cursor = root;
        return 0;
    }
    // Without a declaration the text is KOI8-R (which leaves ASCII as it is).
    const std::string utf8 = std::string(kUtf8Declaration) + CharsetToUtf8(text, "KOI8-R");
    // The text now starts with a declaration, so this call either succeeds above or fails; it does
    // not recurse again.
    return LoadFromString(utf8.c_str());
}

}  // namespace ulmarsh
