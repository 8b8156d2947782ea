// Fuzz target of the depth scan of the kit's XML documents: the input is any
// text. In each encoding TinyXML itself parses it, and the scan must refuse it
// exactly when TinyXML builds an element deeper than the (small) bound;
// otherwise the run stops as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/xml_document.h"
#include "FuzzKit.h"

namespace {

constexpr int kLimit = 4;

int Depth(const TiXmlNode& node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        const int depth = Depth(*child);
        if (depth > deepest) deepest = depth;
    }
    return deepest + (node.ToElement() != nullptr ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text ends at its first NUL. TinyXML itself reads past the end of a
    // text that ends inside a UTF-8 sequence; the NULs after it keep its
    // reading within the text.
    std::string text = fuzz::Text(data, size).c_str();
    text.append(4, '\0');
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, encoding);
        const bool deep = Depth(document) > kLimit;
        if (deep != (CXmlDocument::FindTooDeep(text.c_str(), encoding, kLimit) != nullptr)) std::abort();
    }
    return 0;
}
