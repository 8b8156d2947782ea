#include "settings_document.h"

#include <strings.h>
#include <tinyxml.h>

#include <algorithm>

#include "common/xml_document.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

constexpr size_t kNowhere = std::string::npos;

// The white space XML allows between markup.
bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipXmlSpaces(const std::string& data, size_t at)
{
    while (at < data.size() && IsXmlSpace(data[at])) ++at;
    return at;
}

// The end of the run from at of characters none of which is in stops.
size_t RunEnd(const std::string& data, size_t at, const char* stops)
{
    const size_t end = data.find_first_of(stops, at);
    return end == kNowhere ? data.size() : end;
}

// Where the byte at at stands, as an XML parser says it: "line L, column
// C", lines counted from 1, columns (bytes) from 0.
std::string LineAndColumn(const std::string& data, size_t at)
{
    const auto end = data.begin() + static_cast<std::ptrdiff_t>(at);
    const size_t lineStart = at == 0 ? 0 : data.rfind('\n', at - 1) + 1;
    return "line " + std::to_string(1 + std::count(data.begin(), end, '\n')) + ", column " +
           std::to_string(at - lineStart);
}

// The same of a node, by TinyXML's count of its row and column.
std::string LineAndColumn(const TiXmlBase& node)
{
    return "line " + std::to_string(node.Row()) + ", column " + std::to_string(node.Column() - 1);
}

// The same of where TinyXML stopped reading a document it refused.
std::string LineAndColumn(const TiXmlDocument& document)
{
    return "line " + std::to_string(document.ErrorRow()) + ", column " + std::to_string(document.ErrorCol() - 1);
}

[[noreturn]] void NotParsed(const std::string& why)
{
    throw Refused("does not parse (" + why + ")");
}

// The line break data ends in, kept at the end of what is written of it.
std::string LineEnd(const std::string& data)
{
    if (data.size() >= 2 && data.compare(data.size() - 2, 2, "\r\n") == 0) return "\r\n";
    return !data.empty() && data.back() == '\n' ? "\n" : "";
}

// A settings file as the kit's document reads it, and where in its text the
// root element starts.
class SettingsXml : public CXmlDocument
{
public:
    // Where in padded (the text this was parsed from, NULs after it, as
    // TinyXML reads past a truncated UTF-8 sequence) the root element's start
    // tag begins: the nodes before it read again, each by TinyXML's own
    // parser of its kind, as the document's parse read them. kNowhere when
    // they do not read so.
    size_t RootStart(const std::string& padded) const;

private:
    // The node read again at p, unattached, like node: where it ends, or
    // NULL. The encoding taken from a declaration as the parse takes it.
    static const char* ReadAgain(const TiXmlNode& node, const char* p, TiXmlEncoding* encoding);
};

size_t SettingsXml::RootStart(const std::string& padded) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(padded.c_str());
    TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;
    const char* p = SkipWhiteSpace(padded.c_str(), encoding);
    for (const TiXmlNode* node = FirstChild(); p != nullptr && node != RootElement(); node = node->NextSibling()) {
        p = ReadAgain(*node, p, &encoding);
        if (p != nullptr) p = SkipWhiteSpace(p, encoding);
    }
    return p == nullptr ? kNowhere : static_cast<size_t>(p - padded.c_str());
}

const char* SettingsXml::ReadAgain(const TiXmlNode& node, const char* p, TiXmlEncoding* encoding)
{
    if (node.ToDeclaration() != nullptr) {
        TiXmlDeclaration again;
        p = again.Parse(p, nullptr, *encoding);
        if (*encoding == TIXML_ENCODING_UNKNOWN) {
            const char* declared = again.Encoding();
            const bool utf8 = *declared == '\0' || StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                              StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN);
            *encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
        return p;
    }
    if (node.ToComment() != nullptr) {
        TiXmlComment again;
        return again.Parse(p, nullptr, *encoding);
    }
    if (node.ToText() != nullptr) {
        TiXmlText again("");
        again.SetCDATA(node.ToText()->CDATA());
        return again.Parse(p, nullptr, *encoding);
    }
    if (node.ToUnknown() != nullptr) {
        TiXmlUnknown again;
        return again.Parse(p, nullptr, *encoding);
    }
    return nullptr;
}

// What the text of a text node or CDATA section says: more than white space.
bool HoldsText(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return !IsXmlSpace(c); });
}

// What the nodes below parent, in document, hold that the kit does not read,
// but the root element itself: added to others. TinyXML reads a processing
// instruction, and a declaration anywhere but first, as a declaration or as
// markup it does not know ("<?…>", "<!…>"); markup an XML parser refuses
// is refused.
void CollectOthers(const TiXmlDocument& document, const TiXmlNode& parent, std::set<std::string>* others)
{
    for (const TiXmlNode* node = parent.FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (const TiXmlText* text = node->ToText()) {
            if (text->CDATA()) others->insert("CDATA sections");
            if (HoldsText(text->ValueStr())) others->insert("text");
        } else if (node->ToComment() != nullptr) {
            others->insert("comments");
        } else if (node->ToDeclaration() != nullptr) {
            if (node != document.FirstChild()) others->insert("processing instructions");
        } else if (const TiXmlUnknown* unknown = node->ToUnknown()) {
            const std::string& markup = unknown->ValueStr();
            if (markup.compare(0, 1, "?") == 0)
                others->insert("processing instructions");
            else if (markup.compare(0, 8, "!DOCTYPE") == 0)
                others->insert("document type");
            else
                NotParsed("not well-formed (invalid token): " + LineAndColumn(*node));
        } else if (const TiXmlElement* element = node->ToElement()) {
            if (element != document.RootElement()) others->insert("child elements");
            CollectOthers(document, *element, others);
        }
    }
}

// TinyXML reads a declaration first in the file wherever it starts, and a
// processing instruction whose target starts with "xml" as one: an XML
// parser takes one after white space for a declaration out of place, and
// refuses it, and another for a processing instruction.
void JudgeFirstDeclaration(const std::string& data, const TiXmlDocument& document, std::set<std::string>* others)
{
    const TiXmlNode* first = document.FirstChild();
    if (first == nullptr || first->ToDeclaration() == nullptr || DeclarationEnd(data) != 0) return;
    const size_t start = data.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (start < data.size() && IsXmlSpace(data[start]))
        NotParsed("XML or text declaration not at start of entity: " +
                  LineAndColumn(data, data.find_first_not_of(" \t\r\n", start)));
    others->insert("processing instructions");
}

// TinyXML finds a document empty where nothing but white space stands
// before text that is no node.
[[noreturn]] void NothingRead(const std::string& data)
{
    const size_t first = data.find_first_not_of(" \t\r\n");
    if (first == kNowhere) NotParsed("no element found: " + LineAndColumn(data, data.size()));
    NotParsed("syntax error: " + LineAndColumn(data, first));
}

// TinyXML stops where no node starts (stopped), and reads elements after
// the root one, which every reader of the kit passes over: an XML parser
// refuses both.
void RefuseAfterRoot(const std::string& data, const TiXmlDocument& document, const char* stopped)
{
    const TiXmlElement* root = document.RootElement();
    if (stopped != nullptr && *stopped != '\0')
        NotParsed((root != nullptr ? "junk after document element: " : "syntax error: ") +
                  LineAndColumn(data, static_cast<size_t>(stopped - data.c_str())));
    if (root != nullptr && root->NextSiblingElement() != nullptr)
        NotParsed("junk after document element: " + LineAndColumn(*root->NextSiblingElement()));
}

// Where the attribute at at ends, as it stands: white space, its name, "="
// with white space around it, its quoted value. kNowhere when none stands
// so there.
size_t AttributeEnd(const std::string& data, size_t at)
{
    const size_t name = SkipXmlSpaces(data, at);
    const size_t nameEnd = RunEnd(data, name, " \t\r\n=/>");
    const size_t equals = SkipXmlSpaces(data, nameEnd);
    if (name == at || nameEnd == name || equals >= data.size() || data[equals] != '=') return kNowhere;
    const size_t quote = SkipXmlSpaces(data, equals + 1);
    if (quote >= data.size() || (data[quote] != '"' && data[quote] != '\'')) return kNowhere;
    const size_t close = data.find(data[quote], quote + 1);
    return close == kNowhere ? kNowhere : close + 1;
}

// Where the declaration at the start of data (after a UTF-8 byte order
// mark), read as the kit reads it into *declaration, ends, with the white
// space after it; 0 when data starts with none.
size_t ReadDeclaration(const std::string& data, TiXmlDeclaration* declaration)
{
    const bool marked = data.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const size_t start = marked ? 3 : 0;
    if (data.size() <= start + 5 || !IsXmlSpace(data[start + 5]) || strncasecmp(data.c_str() + start, "<?xml", 5) != 0)
        return 0;
    // Where the kit's parser ends it: at the first ">" outside the values it
    // reads, "?" or not before it. Read from text padded as the kit's
    // document pads it.
    const std::string padded = data + std::string(4, '\0');
    const char* end =
        declaration->Parse(padded.c_str() + start, nullptr, marked ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN);
    if (end == nullptr || static_cast<size_t>(end - padded.c_str()) > data.size()) return 0;
    return SkipXmlSpaces(data, static_cast<size_t>(end - padded.c_str()));
}

// What the declaration at the start of data holds between "<?xml" and the
// "?>" or ">" that ends it, each as it stands: from the white space before
// it to its end, and its name, empty for text that is no pseudo-attribute.
struct DeclarationItem
{
    size_t start;
    size_t end;
    std::string name;
};

std::vector<DeclarationItem> DeclarationItems(const std::string& data)
{
    const size_t end = DeclarationEnd(data);
    if (end == 0) return {};
    size_t close = data.find_last_not_of(" \t\r\n", end - 1);
    if (data[close - 1] == '?') --close;
    std::vector<DeclarationItem> items;
    for (size_t at = (data.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) + 5;;) {
        const size_t first = SkipXmlSpaces(data, at);
        if (first >= close) return items;
        const size_t attributeEnd = AttributeEnd(data, at);
        if (attributeEnd != kNowhere && attributeEnd <= close)
            items.push_back({at, attributeEnd, data.substr(first, RunEnd(data, first, " \t\r\n=/>") - first)});
        else
            items.push_back({at, std::min(RunEnd(data, first, " \t\r\n"), close), ""});
        at = items.back().end;
    }
}

// The declaration at the start of data with only what the kit reads of it
// (IsDeclarationName), every byte kept as it stands; empty when there is
// none.
std::string KeptDeclaration(const std::string& data)
{
    std::string kept;
    size_t at = 0;
    for (const DeclarationItem& item : DeclarationItems(data)) {
        if (IsDeclarationName(item.name)) continue;
        kept += data.substr(at, item.start - at);
        at = item.end;
    }
    return kept + data.substr(at, DeclarationEnd(data) - at);
}

// What the kit reads of the declaration at the start of data: its version,
// encoding and standalone.
std::vector<std::string> Declared(const std::string& data)
{
    TiXmlDeclaration declaration;
    ReadDeclaration(data, &declaration);
    return {declaration.Version(), declaration.Encoding(), declaration.Standalone()};
}

}  // namespace

bool IsDeclarationName(const std::string& name)
{
    for (const char* read : {"version", "encoding", "standalone"})
        if (strcasecmp(name.c_str(), read) == 0) return true;
    return false;
}

size_t DeclarationEnd(const std::string& data)
{
    TiXmlDeclaration declaration;
    return ReadDeclaration(data, &declaration);
}

SettingsDocument ReadSettingsDocument(const std::string& data)
{
    // TinyXML reads a text up to its first NUL, which no XML file holds.
    const size_t nul = data.find('\0');
    if (nul != kNowhere) NotParsed("not well-formed (invalid token): " + LineAndColumn(data, nul));
    // The kit's document refuses too deep a nesting, and logs it: it is
    // refused here first.
    const char* deep = CXmlDocument::FindTooDeep(data.c_str(), TIXML_DEFAULT_ENCODING);
    if (deep != nullptr)
        NotParsed("nested deeper than " + std::to_string(kMaxXmlDepth) +
                  " levels: " + LineAndColumn(data, static_cast<size_t>(deep - data.c_str())));
    SettingsXml xml;
    const char* stopped = xml.Parse(data.c_str());
    if (xml.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) NothingRead(data);
    if (xml.Error()) NotParsed(xml.ErrorDesc() + (xml.ErrorRow() > 0 ? ": " + LineAndColumn(xml) : std::string()));
    RefuseAfterRoot(data, xml, stopped);
    SettingsDocument document;
    CollectOthers(xml, xml, &document.others);
    JudgeFirstDeclaration(data, xml, &document.others);
    // TinyXML passes over what else a declaration holds: no start reads it.
    for (const DeclarationItem& item : DeclarationItems(data))
        if (!IsDeclarationName(item.name))
            document.others.insert("declaration's " + (item.name.empty() ? std::string("text") : item.name));
    const TiXmlElement* root = xml.RootElement();
    if (root == nullptr) NotParsed("no element found: " + LineAndColumn(data, data.size()));
    document.root = root->ValueStr();
    document.at = xml.RootStart(data + std::string(4, '\0'));
    for (const TiXmlAttribute* attribute = root->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        document.attributes.emplace_back(attribute->NameTStr(), attribute->ValueStr());
    return document;
}

std::string RootElementOnly(const std::string& data, const SettingsDocument& document, const std::set<size_t>& taken)
{
    const Refused refused("its attributes could not be taken out as they stand");
    const size_t at = document.at;
    if (at >= data.size() || data[at] != '<') throw refused;
    const size_t nameEnd = RunEnd(data, at + 1, " \t\r\n/>");
    if (nameEnd == at + 1) throw refused;
    std::string kept;
    size_t p = nameEnd;
    for (size_t place = 0; place < document.attributes.size(); ++place) {
        const size_t end = AttributeEnd(data, p);
        if (end == kNowhere) throw refused;
        if (taken.count(place) == 0) kept += data.substr(p, end - p);
        p = end;
    }
    const size_t spaceEnd = SkipXmlSpaces(data, p);
    const size_t close = spaceEnd < data.size() && data[spaceEnd] == '/' ? spaceEnd + 1 : spaceEnd;
    if (close >= data.size() || data[close] != '>') throw refused;
    const std::string result = KeptDeclaration(data) + data.substr(at, nameEnd - at) + kept +
                               data.substr(p, spaceEnd - p) + "/>" + LineEnd(data);
    SettingsDocument written;
    try {
        written = ReadSettingsDocument(result);
    } catch (const Refused&) {
        throw refused;
    }
    std::vector<std::pair<std::string, std::string>> left;
    for (size_t place = 0; place < document.attributes.size(); ++place)
        if (taken.count(place) == 0) left.push_back(document.attributes[place]);
    if (written.root != document.root || !written.others.empty() || written.attributes != left ||
        Declared(result) != Declared(data))
        throw refused;
    return result;
}

}  // namespace qor_repair
