// CWStringCollection: a list of wide texts, "ulmarsh::IWStringCollection".
#pragma once

#include <string>

#include "common/type_conv.h"
#include "string_collection_interface.h"
#include "text_collection.h"

namespace ulmarsh {

// The XML form holds the texts in UTF-8.
struct CWStringCollectionTraits
{
    typedef std::wstring String;
    static constexpr const char* TypeId = "FC80D748-BEC3-439c-A4C3-DE3F4FDD190C";
    static std::string ToXml(const std::wstring& text) { return WideToUtf8(text.c_str()); }
    static std::wstring FromXml(const char* text) { return Utf8ToWide(text); }
};

class CWStringCollection : public CTextCollection<IWStringCollection, CWStringCollectionTraits>
{
public:
    static constexpr const char* TypeId = CWStringCollectionTraits::TypeId;
    using CTextCollection::CTextCollection;
};

}  // namespace ulmarsh
