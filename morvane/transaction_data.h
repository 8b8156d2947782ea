// CTransactionData: the transaction part of every loyalty request, and the
// base class of the requests.
#pragma once

#include <string>

#include "card_mapper_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "property_table.h"
#include "python_object.h"
#include "query_info_interface.h"
#include "serializible2xml_interface.h"
#include "set_card_mapper_interface.h"
#include "transaction_interface.h"
#include "validate_interface.h"

namespace loyalty {

// Properties in property-set order. The XML form is hand-written (the mapped
// and hidden client identifier, the extensions as elements); the XML names
// here serve the generic walks only.
#define TRANSACTION_PROPERTIES(P)                                            \
    P(Text, ID, "id", "")                                                    \
    P(Text, Terminal, "terminal", "")                                        \
    P(Text, Location, "location", "")                                        \
    P(Int64, PartnerID, "partnerid", 0)                                      \
    P(Text, DateTime, "datetime", "")                                        \
    P(Object<ulmarsh::IObjectCollection>, Extensions, "Extensions", nullptr) \
    P(Object<ICardMapper>, CardMapper, "CardMapper", nullptr)                \
    P(Text, ClientID, "clientid", "")                                        \
    P(Int, ClientIDType, "clientidtype", 0)

// The transaction accessors that the request interfaces repeat, which a
// request class lists again: a base-class accessor does not implement an
// operation of another interface.
#define LOYALTY_REQUEST_CARD_ACCESSORS            \
    ULMARSH_PROPERTY_ACCESSORS(Text, ClientID)    \
    ULMARSH_PROPERTY_ACCESSORS(Int, ClientIDType) \
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, Extensions)

// Validation, copying and writing read every value through the class's
// virtual accessors, so a derived request's overrides are honoured there.
// No lock: one thread uses a request at a time.
class CTransactionData : public ulmarsh::CObjectEx,
                         public ulmarsh::CInterfaceImpl<ITransaction>,
                         public ulmarsh::CInterfaceImpl<ulmarsh::ISerializible2Xml>,
                         public ulmarsh::CInterfaceImpl<IValidate>,
                         public ulmarsh::CInterfaceImpl<ISetCardMapper>,
                         public ulmarsh::CInterfaceImpl<IQueryInfo>,
                         public ulmarsh::CInterfaceImpl<ITransactionID>,
                         public CPythonObjectImpl<ITransaction>
{
public:
    static constexpr const char* TypeId = "FF801474-2E2C-488e-BA4E-B7E7191D70D5";

    explicit CTransactionData(ulmarsh::ISysObject* node);

    // The framework object's OnCreate, then the extensions collection (0 also
    // when it cannot be created).
    int OnCreate() override;
    // Releases the extensions collection.
    void OnDestroy() override;
    // This class's type identifier, for IObject and ISerializible2Xml.
    const char* GetClassId() override;

    ULMARSH_PROPERTY_ACCESSORS(Text, Terminal)
    ULMARSH_PROPERTY_ACCESSORS(Text, Location)
    ULMARSH_PROPERTY_ACCESSORS(Int64, PartnerID)
    ULMARSH_PROPERTY_ACCESSORS(Object<ulmarsh::IObjectCollection>, Extensions)
    // The held mapper (no reference added), or NULL.
    virtual ICardMapper* GetCardMapper() { return m_CardMapper.Get(); }
    void SetCardMapper(ICardMapper* mapper) override { m_CardMapper.Set(mapper); }
    ULMARSH_PROPERTY_ACCESSORS(Text, ClientID)
    ULMARSH_PROPERTY_ACCESSORS(Int, ClientIDType)
    // Gives target (any object answering ITransaction) this transaction's
    // values, card mapper and a clone of its extensions; 1. Throws
    // CException -401 when target is no transaction or this object holds no
    // extensions collection.
    virtual int CopyTo(const ulmarsh::SI<ulmarsh::Interface>& target);
    const char* GetID() override;
    void SetID(const char* id) override { m_ID.Set(id); }
    const char* GetDateTime() override;
    void SetDateTime(const char* dateTime) override { m_DateTime.Set(dateTime); }
    void Clear() override;
    ITransaction* CreateCopy() override;
    // Attributes "id", "terminal", "location", "partnerid", "clientidtype",
    // "clientid", "datetime" on the cursor element, then an "Extension"
    // element each with its "Param" elements. The client identifier is the
    // mapped one (type 6) when the held mapper maps it, else hidden as
    // MaskCardData hides it when flags bit 0 is set. 0, or -1 (logged).
    int SaveToXml(ulmarsh::IXml* node, int flags) override;
    // Reads that form; a missing attribute leaves its value as it was. When
    // the element has none of the transaction attributes but a "Transaction"
    // child, as another request's form nests them, they are read from there.
    // The extensions collection is replaced. 0, or -1 (logged).
    int LoadFromXml(ulmarsh::IXml* node) override;
    const char* Validate(IValidator* validator) override;
    bool IsOfflineAllowed() override { return false; }
    int GetOperationType() override { return kOtherTransaction; }
    void ResetTransactionID() override;

protected:
    ULMARSH_PROPERTY_TABLE(TRANSACTION_PROPERTIES)

private:
    // "YYYYMMDDhhmmssmmmX" and 16 upper-case hexadecimal digits of a random
    // value; never the same as this object's previous one.
    std::string GenerateID();
    // The transaction attributes and extensions of the element at the cursor.
    void ReadElement(ulmarsh::CXmlNavigator& xml);

    std::string m_lastGeneratedID;
};

}  // namespace loyalty
