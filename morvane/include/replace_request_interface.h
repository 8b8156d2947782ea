// IReplaceRequest: moving an account from an old card to the transaction's
// card.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// The transaction's client identifier (the new card), the old card and its
// client-identifier type (1..9), then the transaction's extensions: from the
// fifth operation on the order differs from ILinkRequest's.
class IReplaceRequest : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IReplaceRequest(1.8)";

    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Text, OldClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, OldClientIDType)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    // OldClientID "" and OldClientIDType 0, then the transaction's Clear.
    virtual void Clear() = 0;
    ~IReplaceRequest() override {}
};

}  // namespace loyalty
