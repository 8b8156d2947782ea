// The stream form of TinyXML nodes (TiXmlPrinter's SetStreamPrinting: no
// indent, no line breaks), written straight into a string. Byte for byte
// TinyXML's own output: stored rows and the centre read these bytes.
// TinyXML's printer copies every attribute's name and value through a
// temporary string a character at a time and goes through a stream; objects'
// forms are printed for every operation.
#pragma once

#include <tinyxml.h>

#include <string>

namespace xml_text {

// Appends text with markup characters as TinyXML's EncodeString writes them:
// & < > " ' as entities, bytes below 32 as "&#xHH;", the rest as they are.
void AppendEncoded(const std::string& text, std::string& out);

// Pieces of an element as TinyXML prints them: "<name", an attribute
// ' name="value"' (quoted with '\'' when the value holds '"', name and value
// encoded), "</name>". Names of elements are printed as they are.
void AppendStartTag(const std::string& name, std::string& out);
void AppendAttribute(const std::string& name, const std::string& value, std::string& out);
void AppendEndTag(const std::string& name, std::string& out);

// Appends node (a document: its nodes one after another) in stream form.
void AppendStreamForm(const TiXmlNode& node, std::string& out);

}  // namespace xml_text
