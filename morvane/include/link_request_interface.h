// ILinkRequest: attaching an additional card to the transaction's card.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The transaction's client identifier (the card presented) and extensions,
// then the additional card and its client-identifier type (1..9).
class ILinkRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ILinkRequest(1.8)";

    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    ULMARSH_PROPERTY_ABSTRACT(Text, LinkID)
    ULMARSH_PROPERTY_ABSTRACT(Int, LinkIDType)
    // LinkID "" and LinkIDType 0, then the transaction's Clear.
    virtual void Clear() = 0;
    ~ILinkRequest() override {}
};

}  // namespace loyalty
