// ITransaction and ITransactionID: the transaction part that every loyalty
// request carries.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

namespace loyalty {

// Who asks (terminal, location, partner), about which customer (client
// identifier and its type 1..9), when, under which identifier, with which
// extensions (a collection of IExtension). Texts returned belong to the
// object and stay valid until the value changes; collections are returned
// without a reference added.
class ITransaction : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ITransaction(1.8)";

    // Empties every field but the card mapper (the identifier and date-time
    // are made anew on the next read) and empties the extensions collection.
    // Throws CException -401 when the object holds no extensions collection.
    virtual void Clear() = 0;
    ULMARSH_PROPERTY_ABSTRACT(Text, ClientID)
    ULMARSH_PROPERTY_ABSTRACT(Int, ClientIDType)
    // GetID makes, stores and logs a new 34-character identifier when none
    // is stored; SetID(NULL) stores the empty text.
    ULMARSH_PROPERTY_ABSTRACT(Text, ID)
    ULMARSH_PROPERTY_ABSTRACT(Text, Terminal)
    ULMARSH_PROPERTY_ABSTRACT(Text, Location)
    ULMARSH_PROPERTY_ABSTRACT(Int64, PartnerID)
    // GetDateTime stores and logs the current local time (14 digits
    // YYYYMMDDhhmmss) when none is stored.
    ULMARSH_PROPERTY_ABSTRACT(Text, DateTime)
    ULMARSH_PROPERTY_ABSTRACT(Object<ulmarsh::IObjectCollection>, Extensions)
    // A new configured "Transaction" holding a copy of this one (extensions
    // cloned, card mapper shared); the caller owns its one reference. Throws
    // CException -401 when it cannot be created.
    virtual ITransaction* CreateCopy() = 0;
    ~ITransaction() override {}
};

class ITransactionID : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ITransactionID_V2";

    // Empties the identifier and the date-time, so that the next read makes
    // new ones; the core calls it after each operation.
    virtual void ResetTransactionID() = 0;
    ~ITransactionID() override {}
};

}  // namespace loyalty
