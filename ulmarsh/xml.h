// CXml: the framework's XML document object, a TinyXML document with a cursor
// on one of its elements.
#pragma once

#include <cstdint>
#include <string>

#include "common/xml_document.h"

#include "object.h"
#include "xml_interface.h"
#include "xml_tree_interface.h"

namespace ulmarsh {

// A new document holds the declaration (1.0, UTF-8, standalone) and one
// element with an empty name, the root; the cursor is on the root. The root is
// always the last top-level node. The object records no errors and throws
// nothing of its own; it is used by one thread at a time.
class CXml : public CObject, public IXml, public IXml_V1, public IXmlTree
{
public:
    // The class of the configured document object "XmlView".
    static constexpr const char* TypeId = "81759927-5688-43fa-AD04-F738724D8BC4";

    explicit CXml(ISysObject* node);
    ~CXml() override;

    // "ulmarsh::IXml_V2" gives the IXml part, "ulmarsh::IXml" the IXml_V1
    // part, "ulmarsh::IXmlTree" the IXmlTree part, each with a reference;
    // anything else goes to CObject. The parts are plain bases, not
    // registered with the node, so the object answers them here, where
    // CObject's QueryInterface asks first.
    Interface* QueryAggregated(const char* id) override;

    // The root element's name; the cursor does not move.
    void SetRootName(const char* name) override;
    const char* GetRootName() override;

    // Cursor moves. Children and siblings are elements matched by exact name;
    // text and comment nodes are skipped.
    void AddChild(const char* tag) override;
    bool FirstChild(const char* tag) override;
    // No next sibling tag: the cursor moves to its parent element and the
    // result is false (on the root it stays).
    bool NextSibling(const char* tag) override;
    bool Parent() override;

    // Attributes of the cursor element, created or replaced in place (a new
    // one goes after the existing ones). A NULL name or value pointer sets
    // nothing; a NULL text is stored as the empty text.
    void SetInt(const char* name, int value) override;                   // "%d"
    void SetLong(const char* name, const std::int32_t* value) override;  // "%lld"
    void SetString(const char* name, const char* value) override;        // bytes as given
    void SetDouble(const char* name, const double* value) override;      // "%f"
    void SetInt64(const char* name, const long long* value) override;    // "%lld"
    void SetBool(const char* name, const bool* value) override;          // "1" or "0"

    // Each returns the attribute's text (owned by the document, valid until
    // the attribute changes), or NULL when it is missing. A missing attribute
    // gives 0 to GetInt and GetDouble and false to GetBool, and leaves *out of
    // GetLong and GetInt64 unchanged. A NULL out is allowed.
    const char* GetString(const char* name) override;
    const char* GetInt(const char* name, int* out) override;
    const char* GetLong(const char* name, std::int32_t* out) override;
    const char* GetDouble(const char* name, double* out) override;
    const char* GetInt64(const char* name, long long* out) override;
    void GetBool(const char* name, bool* out) override;

    // Appends a copy of other's cursor element (other may be this object) as
    // the last child of the cursor element; the cursor stays. A text of other
    // that does not parse as an element appends nothing.
    void AppendChildXml(IXml* other) override;
    // Flags bit 1: the cursor element as the file printer writes it (indented,
    // one element a line); else bit 2: the cursor element in stream form; else
    // the whole document in stream form. The text belongs to the object and
    // lives until the next call.
    const char* GetXmlText(int flags) override;
    // Parses text into the document and moves the cursor to the new root: 0,
    // or -1 when it does not parse (the document is then new and empty). A
    // text without an XML declaration is read as KOI8-R.
    int LoadFromString(const char* text) override;

    // IXmlTree: the root element, NULL when the last top-level node is none.
    const TiXmlElement* GetRootElement() override;

private:
    // The declaration and an empty-named root, with the cursor on the root.
    void Reset();
    void SetAttribute(const char* name, const char* value);

    CXmlDocument m_document;
    TiXmlElement* m_cursor;
    std::string m_text;
};

}  // namespace ulmarsh
