// CStringCollection: a list of texts, "ulmarsh::IStringCollection".
#pragma once

#include <string>

#include "string_collection_interface.h"
#include "text_collection.h"

namespace ulmarsh {

// The XML form holds the texts' bytes as they are.
struct CStringCollectionTraits
{
    typedef std::string String;
    static constexpr const char* TypeId = "716585B8-4D5E-4e17-BFC0-A0ED470D3A43";
    static const std::string& ToXml(const std::string& text) { return text; }
    static std::string FromXml(const char* text) { return text; }
};

class CStringCollection : public CTextCollection<IStringCollection, CStringCollectionTraits>
{
public:
    static constexpr const char* TypeId = CStringCollectionTraits::TypeId;
    using CTextCollection::CTextCollection;
};

}  // namespace ulmarsh
