// CScriptElement: one element of an object's XML form, as plain data.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TiXmlElement;

// What the kit's XML document object would hold for the element: its name,
// its attributes in the order they were first set, its child elements. A
// form is written into these (CScriptForm) where the script needs no document
// object; the document and its text are made from them only when asked for.
struct CScriptElement
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<CScriptElement> children;

    // As the document object sets one: an attribute already there keeps its
    // place and takes the new value.
    void SetAttribute(const char* attribute, std::string_view value);
    // NULL when missing.
    const std::string* Attribute(const char* attribute) const;
    // The first child element of that name, NULL when none.
    const CScriptElement* FirstChild(const char* child) const;
};

// The elements and attributes of element (other nodes are skipped) into out.
void ReadTinyXml(const TiXmlElement& element, CScriptElement& out);
// A new TinyXML element holding what element holds; the caller owns it.
TiXmlElement* MakeTinyXml(const CScriptElement& element);
// The text of a document holding root, exactly as the kit's XML document
// object prints a whole document of its own (GetXmlText(0)).
std::string PrintDocument(const CScriptElement& root);
