/*
 * Appends XML to a caller's string, walking a TinyXML tree without adding indentation.
 * AppendStreamForm chooses by the kind of node: an element goes to AppendElement, which comes back
 * to it for each child, while declarations, texts and comments are left to TinyXML's own printing.
 * Attribute names and values pass through AppendEncoded, but tag names are written as they stand.
 */
#include "xml_text.h"

namespace xml_text {

namespace {

// The bytes EncodeString changes: markup characters and controls.
struct EntityBytes
{
    // changed() clears the whole table first, so bytes from 127 up stay false and UTF-8 sequences
    // are copied untouched.
    constexpr EntityBytes() : changed()
    {
        for (int c = 0; c < 32; ++c) changed[c] = true;
        for (unsigned char c : {'&', '<', '>', '"', '\''}) changed[c] = true;
    }
    bool changed[256];
};
constexpr EntityBytes kEntityBytes;

void AppendElement(const TiXmlElement& element, std::string& out)
{
    AppendStartTag(element.ValueTStr(), out);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        AppendAttribute(attribute->NameTStr(), attribute->ValueStr(), out);
    if (element.FirstChild() == nullptr) {
        // With no child the start tag closes itself, as in <a b="1" />.
        out += " />";
        return;
    }
    out += '>';
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        AppendStreamForm(*child, out);
    AppendEndTag(element.ValueTStr(), out);
}

}  // namespace

// Leaves the tag open: attributes may follow, and the caller then writes '>' or " />".
void AppendStartTag(const std::string& name, std::string& out)
{
    out += '<';
    out += name;
}

void AppendAttribute(const std::string& name, const std::string& value, std::string& out)
{
    // A value holding '"' is quoted with '\'', as TinyXML does.
    const char quote = value.find('"') == std::string::npos ? '"' : '\'';
    out += ' ';
    AppendEncoded(name, out);
    out += '=';
    out += quote;
    // Quotes inside are encoded whichever quote was chosen: 5" becomes '5&quot;'.
    AppendEncoded(value, out);
    out += quote;
}

void AppendEndTag(const std::string& name, std::string& out)
{
    out += "</";
    out += name;
    out += '>';
}

void AppendEncoded(const std::string& text, std::string& out)
{
    const size_t size = text.size();
    // Start of the run not yet copied. For "a<b", "a" is appended at i = 1, plain becomes 2, and
    // "b" is appended after the loop.
    size_t plain = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kEntityBytes.changed[c]) continue;
        // "&#" starts what TinyXML may pass through as a character
        // reference, by rules of its own: its encoder writes such a text.
        if (c == '&' && i + 1 < size && text[i + 1] == '#') {
            // The pending run goes first; TinyXML's encoder then takes everything from this '&' to
            // the end, hence the return.
            out.append(text, plain, i - plain);
            std::string rest;
            TiXmlBase::EncodeString(text.substr(i), &rest);
            out += rest;
            return;
        }
        out.append(text, plain, i - plain);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default: {
                static const char kHex[] = "0123456789ABCDEF";
                // Only controls below 32 get here, so two digits are enough: a newline, 10, gives
                // &#x0A;.
                const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
                out.append(reference, sizeof reference);
            }
        }
        plain = i + 1;
    }
    out.append(text, plain, size - plain);
}

void AppendStreamForm(const TiXmlNode& node, std::string& out)
{
    if (const TiXmlElement* element = node.ToElement()) {
        AppendElement(*element, out);
    } else if (const TiXmlDocument* document = node.ToDocument()) {
        for (const TiXmlNode* child = document->FirstChild(); child != nullptr; child = child->NextSibling())
            AppendStreamForm(*child, out);
    } else if (const TiXmlDeclaration* declaration = node.ToDeclaration()) {
        // What the printer itself appends for it.
        declaration->Print(nullptr, 0, &out);
    } else {
        // Texts, comments and the rest as TinyXML prints them: in stream
        // form none depends on where it stands.
        TiXmlPrinter printer;
        // Must come before Accept, which does the printing; otherwise indents and line breaks
        // would be added.
        printer.SetStreamPrinting();
        node.Accept(&printer);
        out += printer.Str();
    }
}

}  // namespace xml_text
