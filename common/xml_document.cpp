#include "xml_document.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "common/printable_name.h"

// The scan follows TinyXML's document, element and element-content parsers
// step by step; every other kind of node is read by TinyXML's own parser of
// that kind, unattached, so its end is exactly where TinyXML's is. A NULL
// position is where TinyXML stops reading.
struct CXmlDocument::Scan
{
    int limit;
    const char* tooDeep = nullptr;
    // Set by a declaration at the top level: TinyXML takes the document's
    // encoding from the first one.
    bool declaration = false;
    std::string declaredEncoding;
};

namespace {

// TinyXML steps over a UTF-8 sequence as long as its lead byte says, even
// past the terminating NUL, and then reads the byte it lands on: the text it
// and the scan read ends in enough NULs that every such step lands on one.
constexpr size_t kNulPadding = 4;

std::string Padded(const char* text)
{
    std::string padded(text);
    padded.append(kNulPadding, '\0');
    return padded;
}

// Where in text the reading of its padded copy stopped.
const char* InText(const char* text, const std::string& padded, const char* position)
{
    if (position == nullptr) return nullptr;
    const size_t offset = static_cast<size_t>(position - padded.c_str());
    return text + std::min(offset, std::strlen(text));
}

}  // namespace

CXmlDocument::CXmlDocument(std::string source) : m_source(std::move(source)) {}

const char* CXmlDocument::Parse(const char* text, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    m_refusal.clear();
    if (text == nullptr) return TiXmlDocument::Parse(text, data, encoding);
    const std::string padded = Padded(text);
    const char* deep = InText(text, padded, ScanDocument(padded.c_str(), encoding, kMaxXmlDepth));
    if (deep == nullptr) return InText(text, padded, TiXmlDocument::Parse(padded.c_str(), data, encoding));
    const int row = 1 + static_cast<int>(std::count(text, deep, '\n'));
    const char* line = deep;
    while (line > text && line[-1] != '\n') --line;
    LogTooDeep(Source(), row, static_cast<int>(deep - line) + 1);
    Clear();
    ClearError();
    SetError(TIXML_ERROR, nullptr, nullptr, encoding);
    return nullptr;
}

std::string CXmlDocument::Source() const
{
    return Value()[0] != '\0' ? Value() : m_source;
}

void CXmlDocument::Refuse(std::string why)
{
    Clear();
    ClearError();
    SetError(TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    m_refusal = std::move(why);
}

void CXmlDocument::LogTooDeep(const std::string& source, int row, int column)
{
    LOG4CPLUS_ERROR(log4cplus::Logger::getRoot(), "XML " << PrintableName(source) << ": элементы вложены глубже "
                                                         << kMaxXmlDepth << " уровней (строка " << row << ", столбец "
                                                         << column << "), документ не читается");
}

int CXmlDocument::Height(const TiXmlElement& element)
{
    int height = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        height = std::max(height, Height(*child));
    return height + 1;
}

const char* CXmlDocument::FindTooDeep(const char* text, TiXmlEncoding encoding, int limit)
{
    if (text == nullptr) return nullptr;
    const std::string padded = Padded(text);
    return InText(text, padded, ScanDocument(padded.c_str(), encoding, limit));
}

// FindTooDeep of a text that ends in kNulPadding more NULs.
const char* CXmlDocument::ScanDocument(const char* text, TiXmlEncoding encoding, int limit)
{
    if (*text == '\0') return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (encoding == TIXML_ENCODING_UNKNOWN && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        encoding = TIXML_ENCODING_UTF8;
    Scan scan{limit, nullptr, false, {}};
    const char* p = SkipWhiteSpace(text, encoding);
    // Top-level nodes until text that is no node, which ends TinyXML's parse.
    while (p != nullptr && *p == '<' && scan.tooDeep == nullptr) {
        scan.declaration = false;
        p = ScanNode(p, 0, encoding, scan);
        if (encoding == TIXML_ENCODING_UNKNOWN && scan.declaration) {
            const char* declared = scan.declaredEncoding.c_str();
            const bool utf8 = *declared == '\0' || StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                              StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN);
            encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
        p = SkipWhiteSpace(p, encoding);
    }
    return scan.tooDeep;
}

// p is on a '<': the node TinyXML's Identify makes of it.
const char* CXmlDocument::ScanNode(const char* p, int depth, TiXmlEncoding encoding, Scan& scan)
{
    if (StringEqual(p, "<?xml", true, encoding)) {
        TiXmlDeclaration declaration;
        p = declaration.Parse(p, nullptr, encoding);
        if (depth == 0) {
            scan.declaration = true;
            scan.declaredEncoding = declaration.Encoding();
        }
        return p;
    }
    if (StringEqual(p, "<!--", false, encoding)) {
        TiXmlComment comment;
        return comment.Parse(p, nullptr, encoding);
    }
    if (StringEqual(p, "<![CDATA[", false, encoding)) {
        TiXmlText text("");
        text.SetCDATA(true);
        return text.Parse(p, nullptr, encoding);
    }
    if (IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_')
        return ScanElement(p, depth + 1, encoding, scan);
    TiXmlUnknown unknown;
    return unknown.Parse(p, nullptr, encoding);
}

// TiXmlElement::Parse of the element at depth whose '<' p is on.
const char* CXmlDocument::ScanElement(const char* p, int depth, TiXmlEncoding encoding, Scan& scan)
{
    if (depth > scan.limit) {
        scan.tooDeep = p;
        return nullptr;
    }
    std::string name;
    p = ReadName(SkipWhiteSpace(p + 1, encoding), &name, encoding);
    if (p == nullptr || *p == '\0') return nullptr;
    const std::string endTag = "</" + name;
    std::set<std::string> attributes;
    while (p != nullptr && *p != '\0') {
        p = SkipWhiteSpace(p, encoding);
        if (p == nullptr || *p == '\0') return nullptr;
        if (*p == '/') return p[1] == '>' ? p + 2 : nullptr;
        if (*p == '>') {
            p = ScanContent(p + 1, depth, encoding, scan);
            if (p == nullptr || *p == '\0' || !StringEqual(p, endTag.c_str(), false, encoding)) return nullptr;
            p = SkipWhiteSpace(p + endTag.size(), encoding);
            return p != nullptr && *p == '>' ? p + 1 : nullptr;
        }
        TiXmlAttribute attribute;
        p = attribute.Parse(p, nullptr, encoding);
        if (p == nullptr || *p == '\0') return nullptr;
        // TinyXML stops the whole parse at a repeated attribute name.
        if (!attributes.insert(attribute.NameTStr()).second) return nullptr;
    }
    return p;
}

// TiXmlElement::ReadValue: the content of an element at depth, up to its end
// tag.
const char* CXmlDocument::ScanContent(const char* p, int depth, TiXmlEncoding encoding, Scan& scan)
{
    const char* withWhiteSpace = p;
    p = SkipWhiteSpace(p, encoding);
    while (p != nullptr && *p != '\0') {
        if (*p != '<') {
            TiXmlText text("");
            p = text.Parse(IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
        } else if (StringEqual(p, "</", false, encoding)) {
            return p;
        } else {
            p = ScanNode(p, depth, encoding, scan);
        }
        withWhiteSpace = p;
        p = SkipWhiteSpace(p, encoding);
    }
    return p;
}
