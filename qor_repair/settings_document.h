// What the kit reads of a settings file (the attributes of its root
// element, as the kit's TinyXML reads them) and what else the file holds
// that could hold a value; and the file cut down to its declaration and its
// root element's start tag, every byte kept as it stands.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor_repair {

// Where the XML declaration at the start of data (after a UTF-8 byte order
// mark) ends as the kit reads it (TinyXML's declaration, "<?xml" in any
// letter case, ending at the first ">" outside its values), with the white
// space after it; 0 when data starts with none.
size_t DeclarationEnd(const std::string& data);

// Whether name is a pseudo-attribute of a declaration the kit reads:
// version, encoding or standalone, letter case aside.
bool IsDeclarationName(const std::string& name);

struct SettingsDocument
{
    // The root element's name, and where its start tag begins in the text.
    std::string root;
    size_t at = 0;
    // Its attributes (name, value), in order.
    std::vector<std::pair<std::string, std::string>> attributes;
    // What the kit does not read, said in a line as "its <what>": "CDATA
    // sections", "child elements", "comments", "document type",
    // "processing instructions", "text", and in its declaration another
    // pseudo-attribute ("declaration's KeyPassword") or other text
    // ("declaration's text").
    std::set<std::string> others;
};

// The document data holds. Refused ("does not parse (why)") when it does
// not parse as the kit reads a settings file, or holds what an XML parser
// refuses there: no element, a NUL, markup of no kind XML has, text or a
// second element after the root element.
SettingsDocument ReadSettingsDocument(const std::string& data);

// data, which document was read from, with only its declaration (what the
// kit reads of it) and its root element's start tag, made an empty
// element, without the attributes whose places are in taken: every byte
// kept is as it was, so that the file keeps the declaration, encoding and
// layout the kit wrote it with. Refused when its bytes are not laid out as
// read.
std::string RootElementOnly(const std::string& data, const SettingsDocument& document, const std::set<size_t>& taken);

}  // namespace qor_repair
