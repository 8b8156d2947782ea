/*
 * Turns an authorisation answer into XML and back, and manages the lists it holds. OnCreate makes
 * the five lists before anything else uses them; the transaction link stays unset until it is
 * assigned or LoadFromXml meets a Transaction element. Both XML methods run inside AtXmlBoundary
 * and move one shared cursor: the navigator enters a child element, nested objects read or write
 * there through the same node, and Parent steps back out. A nested failure is thrown as an
 * exception and leaves the boundary as -1.
 */
#include "auth_response.h"

#include <initializer_list>
#include <stdexcept>

#include "boundary.h"
#include "card_info_item_interface.h"
#include "fmt_card_info_item_interface.h"

namespace loyalty {

using ulmarsh::SI;

namespace {

typedef ulmarsh::CObjectProperty<ulmarsh::IObjectCollection> ListProperty;

}  // namespace

CAuthResponse::CAuthResponse(ulmarsh::ISysObject* node)
    : CObjectEx(node),
      ulmarsh::CInterfaceImpl<IAuthResponse_1_10>(node),
      ulmarsh::CInterfaceImpl<IAuthResponse_1_8>(node),
      ulmarsh::CInterfaceImpl<IAuthResponse>(node),
      ulmarsh::CInterfaceImpl<ITransactionLinker>(node),
      ulmarsh::CInterfaceImpl<ulmarsh::ISerializible2Xml>(node),
      CPythonObjectImpl<IAuthResponse>(node, "loyalty::IAuthResponse *")
{
}

// The loop stops at the first list that cannot be made: if m_Cheque, the third, fails, the
// statement and event lists are not tried and CObjectEx::OnCreate is not called. Clear calls into
// m_CardInfo and m_FmtCardInfo without testing them, so it relies on this having succeeded.
int CAuthResponse::OnCreate()
{
    for (ListProperty* list : std::initializer_list<ListProperty*>{&m_CardInfo, &m_FmtCardInfo, &m_Cheque,
                                                                   &m_AccStatementInfo, &m_EventInfo})
        if (!list->Create("Collection", this)) return -1;
    return CObjectEx::OnCreate();
}

// The framework object shuts down first and the lists are released after it, in the reverse of the
// order in which OnCreate made them.
void CAuthResponse::OnDestroy()
{
    CObjectEx::OnDestroy();
    for (ListProperty* list : std::initializer_list<ListProperty*>{&m_EventInfo, &m_AccStatementInfo, &m_Cheque,
                                                                   &m_FmtCardInfo, &m_CardInfo})
        list->Release();
}

const char* CAuthResponse::GetClassId()
{
    return TypeId;
}

ulmarsh::IObjectCollection* CAuthResponse::GetExtensions()
{
    return m_Transaction->GetExtensions();
}

void CAuthResponse::SetExtensions(ulmarsh::IObjectCollection* extensions)
{
    m_Transaction->SetExtensions(extensions);
}

void CAuthResponse::Clear()
{
    // -1 is the declared default; 0 would look like the status LoadFromXml sets when StatusCode is
    // absent.
    m_Status.Set(-1);
    m_TransactionID.Set(0);
    m_StatusDesc.Set("");
    m_CardInfo->Clear();
    m_FmtCardInfo->Clear();
    m_MaxChequePoints.Set(0);
    m_MinChequePoints.Set(0);
}

bool CAuthResponse::CopyTo(const SI<ulmarsh::Interface>& target)
{
    SI<IAuthResponse> response(target);
    // The interface alone is not enough, because the copy needs the other object's m_propertySet;
    // a different implementation of IAuthResponse gives a null cast and so false.
    auto* other = dynamic_cast<CAuthResponse*>(response.Get());
    return other != nullptr && m_propertySet.CopyPropertiesTo(&other->m_propertySet);
}

int CAuthResponse::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        // Without a linked transaction, or with one that has no XML form, no Transaction element
        // is written, and LoadFromXml on such a document leaves its own link as it was.
        SI<ulmarsh::ISerializible2Xml> transaction(GetTransaction());
        if (transaction.Get() != nullptr) {
            xml.AddChild("Transaction");
            if (transaction->SaveToXml(node, flags) < 0)
                throw std::runtime_error("ошибка при сохранении данных транзакции");
            xml.Parent();
        }
        xml.SetInt("StatusCode", GetStatus());
        xml.SetString("StatusDesc", GetStatusDesc());
        xml.SetString("ChequeMessage", GetChequeMessage());
        xml.SetString("OperatorMessage", GetOperatorMessage());
        xml.SetInt64("PCID", &GetTransactionID());
        xml.SetInt64("MaxChequePoints", &GetMaxChequePoints());
        xml.SetInt64("MinChequePoints", &GetMinChequePoints());

        SI<ulmarsh::IObjectCollection> cardInfo(GetCardInfo());
        xml.AddChild("CardInfoItems");
        for (int i = 0; i < cardInfo->GetCount(); ++i) {
            SI<ICardInfoItem> item(cardInfo->GetAt(i));
            xml.AddChild("item");
            xml.SetString("name", item->GetName());
            xml.SetString("value", item->GetValue());
            xml.SetString("type", item->GetType());
            xml.SetString("relation", item->GetRelation());
            xml.Parent();
        }
        xml.Parent();
        SI<ulmarsh::IObjectCollection> fmtCardInfo(GetFmtCardInfo());
        xml.AddChild("FmtCardInfoItems");
        for (int i = 0; i < fmtCardInfo->GetCount(); ++i) {
            SI<IFmtCardInfoItem> item(fmtCardInfo->GetAt(i));
            xml.AddChild("item");
            xml.SetString("name", item->GetName());
            xml.SetString("value", item->GetValue());
            xml.Parent();
        }
        xml.Parent();
        xml.AddChild("Cheque");
        if (SaveItemsToXml(node, flags) < 0) throw std::runtime_error("Ошибка при сохранении данных чека");
        xml.Parent();
        SaveList(xml, "AccStatementInfo", GetAccStatementInfo(), flags, "Ошибка при сохранении выписки");
        SaveList(xml, "Events", GetEventInfo(), flags, "Ошибка при сохранении событий");
        return 0;
    });
}

int CAuthResponse::LoadFromXml(ulmarsh::IXml* node)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        if (xml.FirstChild("Transaction")) {
            // The request's own class is not kept: a plain transaction reads
            // its transaction part.
            SI<ITransaction> transaction;
            if (!transaction.Create("Transaction", this))
                throw std::runtime_error("ошибка при создании объекта транзакции");
            // Linked before it is read, so when the read below fails the response already points
            // at the new transaction and no longer at the earlier one.
            SetTransaction(transaction.Get());
            if (SI<ulmarsh::ISerializible2Xml>(transaction)->LoadFromXml(node) < 0)
                throw std::runtime_error("ошибка при чтении транзакции");
            xml.Parent();
        }
        int status = 0;
        xml.GetInt("StatusCode", &status);
        SetStatus(status);
        SetStatusDesc(xml.GetString("StatusDesc"));
        SetChequeMessage(xml.GetString("ChequeMessage"));
        SetOperatorMessage(xml.GetString("OperatorMessage"));
        for (auto field : {std::make_pair("PCID", &CAuthResponse::SetTransactionID),
                           std::make_pair("MaxChequePoints", &CAuthResponse::SetMaxChequePoints),
                           std::make_pair("MinChequePoints", &CAuthResponse::SetMinChequePoints)}) {
            // Declared inside the loop so that each number starts from 0: with PCID 500 present
            // and MaxChequePoints missing, the setters get 500 and 0, not 500 twice.
            long long value = 0;
            xml.GetInt64(field.first, &value);
            (this->*field.second)(value);
        }

        if (xml.FirstChild("CardInfoItems")) {
            SetCardInfo(ReadItems<ICardInfoItem>(xml, "CardInfoItem", [&xml](ICardInfoItem* item) {
                            item->SetName(xml.GetString("name"));
                            item->SetValue(xml.GetString("value"));
                            item->SetType(xml.GetString("type"));
                            item->SetRelation(xml.GetString("relation"));
                        }).Get());
            xml.Parent();
        }
        if (xml.FirstChild("FmtCardInfoItems")) {
            SetFmtCardInfo(ReadItems<IFmtCardInfoItem>(xml, "FmtCardInfoItem", [&xml](IFmtCardInfoItem* item) {
                               item->SetName(xml.GetString("name"));
                               item->SetValue(xml.GetString("value"));
                           }).Get());
            xml.Parent();
        }
        if (xml.FirstChild("Cheque")) {
            if (LoadItemsFromXml(node) < 0) throw std::runtime_error("Ошибка при чтении данных чека");
            xml.Parent();
        }
        if (SI<ulmarsh::IObjectCollection> list = LoadList(xml, "AccStatementInfo", "Ошибка чтения AccStatementInfo"))
            SetAccStatementInfo(list.Get());
        if (SI<ulmarsh::IObjectCollection> list = LoadList(xml, "Events", "Ошибка чтения Events"))
            SetEventInfo(list.Get());
        return 0;
    });
}

// An element without items gives a new empty list, not an empty pointer, so LoadFromXml replaces
// the old entries with none. Items are added in document order, and nothing here filters
// duplicates. The cursor stands on the item when fill is called, so fill reads that item's
// attributes.
template <class Item, class Fill>
SI<ulmarsh::IObjectCollection> CAuthResponse::ReadItems(ulmarsh::CXmlNavigator& xml, const char* itemName, Fill fill)
{
    SI<ulmarsh::IObjectCollection> list = CreateChild<ulmarsh::IObjectCollection>("Collection");
    for (bool found = xml.FirstChild("item"); found; found = xml.NextSibling("item")) {
        SI<Item> item = CreateChild<Item>(itemName);
        fill(item.Get());
        list->Add(item.Get());
    }
    return list;
}

void CAuthResponse::SaveList(ulmarsh::CXmlNavigator& xml, const char* tag, ulmarsh::IObjectCollection* list, int flags,
                             const char* failure)
{
    // The element is added before the list is looked at, so a list without an XML form still
    // leaves an empty element behind.
    xml.AddChild(tag);
    SI<ulmarsh::ISerializible2Xml> form(list);
    if (form.Get() != nullptr && form->SaveToXml(xml.GetXml(), flags) < 0) throw std::runtime_error(failure);
    xml.Parent();
}

SI<ulmarsh::IObjectCollection> CAuthResponse::LoadList(ulmarsh::CXmlNavigator& xml, const char* tag,
                                                       const char* failure)
{
    // Returns before the cursor has moved, so no Parent call is due; LoadFromXml takes the empty
    // pointer as the sign to skip the setter.
    if (!xml.FirstChild(tag)) return SI<ulmarsh::IObjectCollection>();
    SI<ulmarsh::IObjectCollection> list = CreateChild<ulmarsh::IObjectCollection>("Collection");
    // The new list is handed over only after its whole form has been read; on failure the
    // exception leaves the response's earlier list in place.
    if (SI<ulmarsh::ISerializible2Xml>(list)->LoadFromXml(xml.GetXml()) < 0) throw std::runtime_error(failure);
    xml.Parent();
    return list;
}

}  // namespace loyalty
