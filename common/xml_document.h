// CXmlDocument: the TinyXML document every XML reader of the kit uses. Its
// parse refuses text that nests elements deeper than the kit's forms ever go,
// before TinyXML builds anything: TinyXML walks back to the root for every
// element it reads and recurses once per level to copy, print and free, so
// thousands of levels take it minutes and gigabytes.
#pragma once

#include <tinyxml.h>

#include <string>

// The deepest element nesting the kit reads: its configuration, settings and
// stored objects stay below twenty levels.
constexpr int kMaxXmlDepth = 256;

class CXmlDocument : public TiXmlDocument
{
public:
    // source names the text in the refusal's log line when it does not come
    // from a file (LoadFile names the file itself).
    explicit CXmlDocument(std::string source = "XML");

    // TinyXML's parse, unless text nests deeper than kMaxXmlDepth: the
    // document is then left empty in TinyXML's error state (TIXML_ERROR), the
    // root logger gets an ERR line naming the source, the depth and the row
    // and column of the first element too deep, and NULL is returned. TinyXML's
    // LoadFile parses through this as well.
    const char* Parse(const char* text, TiXmlParsingData* data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;

    // What the refusal's log line calls the document: its file, or the
    // source given.
    std::string Source() const;

    // Empties the document and leaves it in TinyXML's general error state
    // (TIXML_ERROR), for what TinyXML reads but the kit does not; why says
    // what and where, as XmlLoadFailure gives it.
    void Refuse(std::string why);
    // The text of the last Refuse since the document was last parsed; empty
    // when there was none.
    const std::string& Refusal() const { return m_refusal; }

    // Where text, parsed by TinyXML with encoding, would first put an element
    // deeper than limit: the '<' of that element, or NULL when it does not.
    // Markup is read by TinyXML's own rules and readers (declarations,
    // comments, CDATA, other "<!" and "<?" forms, attribute values, entities,
    // UTF-8 sequences), so what passes cannot nest deeper inside TinyXML.
    static const char* FindTooDeep(const char* text, TiXmlEncoding encoding, int limit = kMaxXmlDepth);

    // The number of element levels of element's subtree (1 for a leaf). For
    // trees built from parsed text, whose depth is bounded.
    static int Height(const TiXmlElement& element);

    // Logs the refusal of source at ERR on the root logger.
    static void LogTooDeep(const std::string& source, int row, int column);

private:
    struct Scan;
    static const char* ScanDocument(const char* text, TiXmlEncoding encoding, int limit);
    static const char* ScanNode(const char* p, int depth, TiXmlEncoding encoding, Scan& scan);
    static const char* ScanElement(const char* p, int depth, TiXmlEncoding encoding, Scan& scan);
    static const char* ScanContent(const char* p, int depth, TiXmlEncoding encoding, Scan& scan);

    std::string m_source;
    std::string m_refusal;
};
