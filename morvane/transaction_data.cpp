/*
 * Holds the common data of a transaction and carries it between objects, the validator and XML.
 * The identifier and the time are made when they are first read while empty, so copying, saving
 * and validating can all change the object; once made, they stay until they are set or reset.
 * OnCreate must have made the extensions collection before Clear, copying, saving or validating
 * uses it. Loading finds the element that holds the transaction, overwrites the values it names
 * and replaces the extensions as a whole.
 */
#include "transaction_data.h"

#include "_log_client.h"
#include "boundary.h"
#include "card_data_mask.h"
#include "clonable_interface.h"
#include "clone_into.h"
#include "common/date_time_text.h"
#include "common/fixed_digits.h"
#include "common/linux/Random.h"
#include "common/linux/threading.h"
#include "common/type_conv.h"
#include "date_time.h"
#include "extension_interface.h"
#include "string_pair_interface.h"

namespace loyalty {

namespace {

// Flags bit 0: the form the client writes to its log, card data hidden.
constexpr int kHiddenForLog = 1;
// The client-identifier type of a mapped card number.
constexpr int kMappedClientIdType = 6;
// What Map may write, its terminating zero included.
constexpr int kMappedBufferSize = 128;
// Strictly less, so that the terminating zero fits: at most 127 characters of identifier in 128
// bytes.
static_assert(ICardMapper::kMaxMappedLength < kMappedBufferSize, "a mapped identifier fits the buffer");

// The attributes the transaction form writes; an element with none of them
// holds no transaction of its own.
const char* const kTransactionAttributes[] = {"id",           "terminal", "location", "partnerid",
                                              "clientidtype", "clientid", "datetime"};
// Where other requests' forms nest the transaction: a "Transaction" child,
// under an "AuthRequest" child for a refund request.
const char* const kNestingElements[] = {"Transaction", "AuthRequest"};
// Levels searched below the starting element, which also bounds the recursion; "AuthRequest" and
// then "Transaction" use two of the three.
constexpr int kMaxNesting = 3;

bool HasTransactionAttributes(ulmarsh::CXmlNavigator& xml)
{
    // One attribute is enough, and an empty text counts as present, since only null means missing.
    for (const char* name : kTransactionAttributes)
        if (xml.GetString(name) != nullptr) return true;
    return false;
}

// Moves the cursor to the element that holds the transaction: the cursor
// element itself, or one nested as other requests' forms nest it. False,
// with the cursor back, when there is none.
bool EnterTransactionElement(ulmarsh::CXmlNavigator& xml, int depth)
{
    // The element's own attributes win: with any of them present, nested elements are not
    // searched.
    if (HasTransactionAttributes(xml)) return true;
    if (depth == 0) return false;
    for (const char* tag : kNestingElements) {
        if (!xml.FirstChild(tag)) continue;
        // On success the cursor stays on the nested element for the caller to read; only a failed
        // branch is climbed out of again.
        if (EnterTransactionElement(xml, depth - 1)) return true;
        xml.Parent();
    }
    return false;
}

}  // namespace

CTransactionData::CTransactionData(ulmarsh::ISysObject* node)
    : CObjectEx(node),
      ulmarsh::CInterfaceImpl<ITransaction>(node),
      ulmarsh::CInterfaceImpl<ulmarsh::ISerializible2Xml>(node),
      ulmarsh::CInterfaceImpl<IValidate>(node),
      ulmarsh::CInterfaceImpl<ISetCardMapper>(node),
      ulmarsh::CInterfaceImpl<IQueryInfo>(node),
      ulmarsh::CInterfaceImpl<ITransactionID>(node),
      CPythonObjectImpl<ITransaction>(node, "loyalty::ITransaction *")
{
}

int CTransactionData::OnCreate()
{
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    m_Extensions.Create("Collection", this);
    return 0;
}

void CTransactionData::OnDestroy()
{
    // Undoes OnCreate in reverse order: the collection goes before the base object is taken down.
    m_Extensions.Release();
    CObjectEx::OnDestroy();
}

const char* CTransactionData::GetClassId()
{
    return TypeId;
}

int CTransactionData::CopyTo(const ulmarsh::SI<ulmarsh::Interface>& target)
{
    QOR_TRACE(trace, "Копирование данных транзакции ");
    ulmarsh::SI<ITransaction> copy(target);
    // GetID and GetDateTime fill in missing values here first, so the source and the copy end up
    // with the same identifier and time.
    copy->SetID(GetID());
    copy->SetTerminal(GetTerminal());
    copy->SetLocation(GetLocation());
    copy->SetPartnerID(GetPartnerID());
    copy->SetClientID(GetClientID());
    copy->SetClientIDType(GetClientIDType());
    copy->SetDateTime(GetDateTime());
    ulmarsh::SI<ISetCardMapper> mapperTarget(target);
    // A target that takes no card mapper is still filled with everything else.
    if (mapperTarget.Get() != nullptr) mapperTarget->SetCardMapper(GetCardMapper());
    ulmarsh::SI<ulmarsh::IClonable> extensions(GetExtensions());
    if (extensions.Get() == nullptr) ulmarsh::ThrowNullInterface();
    const ulmarsh::SI<ulmarsh::IObjectCollection> clone(ulmarsh::CloneInto(extensions.Get(), copy->GetExtensions()));
    copy->SetExtensions(clone.Get());
    return 1;
}

std::string CTransactionData::GenerateID()
{
    // The comparison below knows only this object's identifiers; the pause before the first one
    // moves the stamp on from an identifier that another object made just before.
    if (m_lastGeneratedID.empty()) SleepMs(1);
    CRandom random;
    for (;;) {
        const int64_t value = random.GetInt64();
        if (random.GetLastError() != 0) QOR_LOG_WAR("Random generator error = %d", random.GetLastError());
        const ulmarsh::CDateTime now = ulmarsh::CDateTime::Now();
        // The date-time's room, then the milliseconds' and the mark's.
        char stamp[72 + 12 + 1];
        char* end =
            WriteDateTimeDigits(stamp, now.Year(), now.Month(), now.Day(), now.Hour(), now.Minute(), now.Second());
        end = WriteFixedDigits(end, now.Millisecond(), 3);
        *end++ = 'X';
        // For 5 March 2024, 14:07:09.042 this gives "20240305140709042X" and 16 digits for the 8
        // random bytes, 34 characters in all. The bytes are taken in memory order.
        const std::string id =
            std::string(stamp, end) + BytesToHex(reinterpret_cast<const unsigned char*>(&value), sizeof value);
        if (id != m_lastGeneratedID) {
            m_lastGeneratedID = id;
            return id;
        }
        // Same stamp and same random value as last time: wait for the clock to move on, then draw
        // both again.
        SleepMs(1);
    }
}

const char* CTransactionData::GetID()
{
    // Empty means not yet assigned. The new identifier is stored, so later reads, such as one for
    // the log and one for the request, give the same text.
    if (m_ID.Value().empty()) {
        const std::string id = GenerateID();
        SetID(id.c_str());
        QOR_LOG_INF("Обновление данных транзакции ID: %s", id.c_str());
    }
    return m_ID.Get();
}

const char* CTransactionData::GetDateTime()
{
    if (m_DateTime.Value().empty()) {
        // Taken when the time is first read, not together with the identifier, so the two can
        // differ slightly. The 14 digits are the length that CValidator demands of a date-time.
        const std::string now = LocalDateTime14Now();
        SetDateTime(now.c_str());
        QOR_LOG_INF("Обновление данных транзакции DateTime: %s", now.c_str());
    }
    return m_DateTime.Get();
}

void CTransactionData::Clear()
{
    // Emptying these two makes the next read create new ones. The card mapper is not part of the
    // clearing and stays in place.
    ResetTransactionID();
    m_Terminal.Set("");
    m_Location.Set("");
    m_ClientID.Set("");
    m_PartnerID.Set(0);
    m_ClientIDType.Set(0);
    // Emptied in place, so anyone who holds this collection sees it empty as well.
    m_Extensions->Clear();
}

ITransaction* CTransactionData::CreateCopy()
{
    ulmarsh::IObject* parent = GetParent();
    // An object made straight under the factory has no parent to ask.
    ulmarsh::IFactory* factory = parent != nullptr ? parent->GetFactory() : GetFactory();
    if (factory == nullptr) ulmarsh::ThrowNullInterface();
    ulmarsh::SI<ITransaction> copy;
    // The copy is made under this object's parent, beside it rather than inside it. The type name
    // is fixed, so a derived request asks for a plain "Transaction" too.
    copy.Attach(static_cast<ITransaction*>(factory->CreateObject("Transaction", ITransaction::IID, parent)));
    if (copy.Get() == nullptr) ulmarsh::ThrowNullInterface();
    CopyTo(ulmarsh::SI<ulmarsh::Interface>(copy.Get()));
    // The local pointer drops its reference on return; this one passes to the caller, who must
    // release it.
    copy->AddRef();
    return copy.Get();
}

int CTransactionData::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        // Mapping and masking work on local copies, so the object keeps the original identifier
        // and type for the next save.
        int clientIdType = GetClientIDType();
        std::string clientId = GetClientID();
        if (ICardMapper* mapper = GetCardMapper()) {
            char mapped[kMappedBufferSize] = {};
            if (mapper->Map(clientId.c_str(), clientIdType, mapped)) {
                clientId = mapped;
                clientIdType = kMappedClientIdType;
            }
        }
        // Works on what the mapper left, together with the matching type: a mapped identifier is
        // masked as type 6, an unmapped one by its own type.
        if ((flags & kHiddenForLog) != 0) clientId = MaskCardData(clientId, clientIdType);
        xml.SetString("id", GetID());
        xml.SetString("terminal", GetTerminal());
        xml.SetString("location", GetLocation());
        xml.SetInt64("partnerid", &GetPartnerID());
        xml.SetInt("clientidtype", clientIdType);
        xml.SetString("clientid", clientId);
        xml.SetString("datetime", GetDateTime());
        ulmarsh::SI<ulmarsh::IObjectCollection> extensions(GetExtensions());
        for (int i = 0; i < extensions->GetCount(); ++i) {
            ulmarsh::SI<IExtension> extension(extensions->GetAt(i));
            xml.AddChild("Extension");
            xml.SetString("Type", extension->GetType());
            xml.SetInt("Critical", extension->GetCritical() ? 1 : 0);
            ulmarsh::SI<ulmarsh::IObjectCollection> params(extension->GetParams());
            for (int j = 0; j < params->GetCount(); ++j) {
                ulmarsh::SI<ulmarsh::IStringPair> param(params->GetAt(j));
                xml.AddChild("Param");
                xml.SetString("Name", param->GetName());
                xml.SetString("Value", param->GetValue());
                // Back to the extension, so that the next "Param" becomes a sibling and not a
                // child of this one.
                xml.Parent();
            }
            xml.Parent();
        }
        return 0;
    });
}

int CTransactionData::LoadFromXml(ulmarsh::IXml* node)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        // The result is not needed: when nothing is found the cursor is back at the start, and
        // ReadElement then keeps the values but still replaces the extensions.
        EnterTransactionElement(xml, kMaxNesting);
        ReadElement(xml);
        return 0;
    });
}

void CTransactionData::ReadElement(ulmarsh::CXmlNavigator& xml)
{
    // Texts that are missing keep their value, as the numbers do.
    const auto readText = [&xml](const char* name, auto setter) {
        // A present but empty text does overwrite: an empty "id" makes the next GetID create a new
        // identifier.
        if (const char* text = xml.GetString(name)) setter(text);
    };
    readText("id", [this](const char* text) { SetID(text); });
    readText("terminal", [this](const char* text) { m_Terminal.Set(text); });
    readText("location", [this](const char* text) { m_Location.Set(text); });
    // Starts from the held value, so that a missing attribute stores the same number again.
    long long partnerId = m_PartnerID.Get();
    xml.GetInt64("partnerid", &partnerId);
    m_PartnerID.Set(partnerId);
    readText("clientid", [this](const char* text) { m_ClientID.Set(text); });
    // Presence is tested first, because the zero that the local starts with would otherwise
    // replace the held type.
    if (xml.GetString("clientidtype") != nullptr) {
        int clientIdType = 0;
        xml.GetInt("clientidtype", &clientIdType);
        m_ClientIDType.Set(clientIdType);
    }
    readText("datetime", [this](const char* text) { SetDateTime(text); });

    // Made before anything is replaced: a form read without its list would
    // lose the extensions.
    ulmarsh::SI<ulmarsh::IObjectCollection> extensions;
    if (!extensions.Create("Collection", this)) ulmarsh::ThrowNullInterface();
    // Installed while still empty and filled through the local pointer: if an extension cannot be
    // created, the object is left with those read so far.
    m_Extensions.Set(extensions.Get());
    for (bool found = xml.FirstChild("Extension"); found; found = xml.NextSibling("Extension")) {
        ulmarsh::SI<IExtension> extension;
        if (!extension.Create("Extension", this)) ulmarsh::ThrowNullInterface();
        extensions->Add(extension.Get());
        extension->SetType(xml.GetString("Type"));
        const char* critical = xml.GetString("Critical");
        // A missing attribute or a text starting with 0 means not critical; other texts, an empty
        // one included, mean critical. SaveToXml writes 1 or 0.
        extension->SetCritical(critical != nullptr && critical[0] != '0');
        for (bool param = xml.FirstChild("Param"); param; param = xml.NextSibling("Param"))
            extension->AddParam(xml.GetString("Name"), xml.GetString("Value"));
    }
}

const char* CTransactionData::Validate(IValidator* validator)
{
    QOR_TRACE(trace, "Проверка данных транзакции");
    ulmarsh::SI<IValidator> check(validator);
    // The first failed check ends the validation and its message is returned. GetID creates a
    // missing identifier, so an unset one is filled in before it is checked.
    if (!check->ValidateString("id", GetID())) return "Неверное значение [id]";
    if (!check->ValidateString("terminal", GetTerminal())) return "Неверное значение [terminal]";
    if (!check->ValidateString("location", GetLocation())) return "Неверное значение [location]";
    // CValidator finds its rule by this name, which is not always the XML attribute's: the rule is
    // "partnerId", the attribute "partnerid".
    if (!check->ValidateInt64("partnerId", &GetPartnerID())) return "Неверное значение [partnerId]";
    if (!check->ValidateDateTime("dateTime", GetDateTime())) return "Неверное значение [dateTime]";
    if (!check->ValidateInt("clientidtype", &GetClientIDType())) return "Неверное значение [clientidtype]";
    // Checks the identifier as held, before the mapping that SaveToXml applies; the type selects
    // which rule the text must meet.
    if (!check->ValidateClientID("clientid", GetClientIDType(), GetClientID())) return "Неверное значение [clientid]";
    ulmarsh::SI<ulmarsh::IObjectCollection> extensions(GetExtensions());
    for (int i = 0; i < extensions->GetCount(); ++i) {
        ulmarsh::SI<IExtension> extension(extensions->GetAt(i));
        if (!check->ValidateString("extension_type", extension->GetType()))
            return "Неверное значение типа расширения [Type]";
        ulmarsh::SI<ulmarsh::IObjectCollection> params(extension->GetParams());
        for (int j = 0; j < params->GetCount(); ++j) {
            ulmarsh::SI<ulmarsh::IStringPair> param(params->GetAt(j));
            if (!check->ValidateString("extension_param_name", param->GetName()))
                return "Неверное имя параметра расширения [Name]";
            if (!check->ValidateString("extension_param_value", param->GetValue()))
                return "Неверное значение параметра расширения [Value]";
        }
    }
    // Null is the sign that everything passed.
    return nullptr;
}

void CTransactionData::ResetTransactionID()
{
    // Both are emptied together so that a repeated use gets a new identifier and a new time.
    // m_lastGeneratedID is kept, which stops the next identifier from repeating the last one
    // generated.
    SetID("");
    SetDateTime("");
}

}  // namespace loyalty
