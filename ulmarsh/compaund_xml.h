#pragma once
// An XML document whose "ref" elements are replaced, after parsing, by the
// elements they point at: in another file or elsewhere in the same document.
#include "common/xml_document.h"

#include <string>
#include <vector>

namespace ulmarsh {

class CCompaundXml : public CXmlDocument
{
public:
    // baseDir: directory that "file" references are relative to; a '/' is
    // appended when missing. An empty base directory stays empty (names are
    // then relative to the working directory).
    explicit CCompaundXml(const char* baseDir);

    // The guarded parse, then resolution of every reference. A reference
    // whose content would nest the document deeper than kMaxXmlDepth fails
    // with an ERR line naming the document and the reference's place. A failed
    // reference is logged at ERR through the root logger and leaves the
    // document in TinyXML's error state (its first error); the remaining
    // references are still resolved. Returns TinyXML's parse result.
    const char* Parse(const char* text, TiXmlParsingData* data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;

    const std::string& GetBaseDir() const { return baseDir; }

private:
    // A document loaded for a reference: it knows the files being loaded
    // above it, so that a file referring back to one of them is refused.
    CCompaundXml(const std::string& baseDir, std::vector<std::string> loading);

    void Resolve(TiXmlElement* element);
    void ResolveRef(TiXmlElement* ref);
    // Loads baseDir + file into holder; false after logging and recording
    // the failure (the file does not load, or it is already being loaded).
    bool LoadReferencedFile(const std::string& file, CCompaundXml& holder);
    void Fail(int code);

    std::string baseDir;
    // Files being loaded by the chain of documents that led to this one.
    std::vector<std::string> loading;
    // Elements references may still copy into this document: a reference
    // inside the element it copies doubles the document each time, so a few
    // hundred bytes could otherwise ask for gigabytes.
    long copyBudget = kMaxCopiedElements;
    static constexpr long kMaxCopiedElements = 100000;
};

}  // namespace ulmarsh
