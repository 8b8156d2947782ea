/*
 * Keeps no cheque data of its own: every method works on the list the owner hands out through
 * GetChequeCollection. New items come from CreateChild, are filled and then added to that list.
 * SaveItemsToXml and LoadItemsFromXml use the same element and attribute names, so a name changed
 * in one must change in the other.
 */
#include "cheque.h"

#include "cheque_item_attr_interface.h"
#include "cheque_item_interface.h"
#include "xml_navigator.h"

namespace loyalty {

namespace {

using ulmarsh::SI;

// The item at index of list; throws -401 when there is none or it is no
// cheque item.
SI<IChequeItem> ItemAt(ulmarsh::IObjectCollection* list, int index)
{
    SI<IChequeItem> item(SI<ulmarsh::IObjectCollection>(list)->GetAt(index));
    if (item.Get() == nullptr) ulmarsh::ThrowNullInterface();
    return item;
}

}  // namespace

const char* CCheque::GetItem(int index, double& quantity, long long& amount)
{
    // ItemAt throws before either out argument is written, so a bad index leaves both as the
    // caller had them.
    SI<IChequeItem> item = ItemAt(GetChequeCollection(), index);
    quantity = item->GetQuantity();
    amount = item->GetAmount();
    return item->GetProduct();
}

int CCheque::GetItemCount()
{
    return SI<ulmarsh::IObjectCollection>(GetChequeCollection())->GetCount();
}

void CCheque::AddItem(const char* product, const double& quantity, const long long& amount)
{
    // The item joins the list only after its setters have run, so a throw on the way leaves the
    // list as it was. No position is set here.
    SI<IChequeItem> item = CreateChild<IChequeItem>("ChequeItem");
    item->SetProduct(product);
    item->SetAmount(amount);
    item->SetQuantity(quantity);
    SI<ulmarsh::IObjectCollection>(GetChequeCollection())->Add(item.Get());
}

void CCheque::ClearItems()
{
    SI<ulmarsh::IObjectCollection>(GetChequeCollection())->Clear();
}

int CCheque::SaveItemsToXml(ulmarsh::IXml* node, int /*flags*/)
{
    ulmarsh::CXmlNavigator xml(node);
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        SI<IChequeItem> item = ItemAt(GetChequeCollection(), i);
        // AddChild moves the cursor into the new element, so each one needs its own Parent call.
        // Without it the next item would be nested in this one.
        xml.AddChild("item");
        xml.SetString("product", item->GetProduct());
        xml.SetInt64("amount", &item->GetAmount());
        xml.SetDouble("quantity", &item->GetQuantity());
        // The marker 2147483647 is not written; loading restores it from the attribute's absence.
        if (item->GetPosition() != kNoPosition) xml.SetInt("position", item->GetPosition());
        SI<ulmarsh::IObjectCollection> attributes(item->GetChequeItemAttr());
        for (int j = 0; j < attributes->GetCount(); ++j) {
            SI<IChequeItemAttr> attribute(attributes->GetAt(j));
            xml.AddChild("ChequeItemAttr");
            xml.SetString("name", attribute->GetName());
            xml.SetString("value", attribute->GetValue());
            xml.Parent();
        }
        xml.Parent();
    }
    return 0;
}

int CCheque::LoadItemsFromXml(ulmarsh::IXml* node)
{
    ulmarsh::CXmlNavigator xml(node);
    SI<ulmarsh::IObjectCollection> list = CreateChild<ulmarsh::IObjectCollection>("Collection");
    // The new list replaces the old one before any item is read, so a throw midway leaves the
    // owner with the items read so far.
    SetChequeCollection(list.Get());
    for (bool found = xml.FirstChild("item"); found; found = xml.NextSibling("item")) {
        SI<IChequeItem> item = CreateChild<IChequeItem>("ChequeItem");
        long long amount = 0;
        double quantity = 0.0;
        int position = kNoPosition;
        xml.GetInt64("amount", &amount);
        xml.GetDouble("quantity", &quantity);
        // Presence is tested first so that an absent attribute keeps kNoPosition, while a written
        // 0 stays a real position.
        if (xml.GetString("position") != nullptr) xml.GetInt("position", &position);
        item->SetProduct(xml.GetString("product"));
        item->SetAmount(amount);
        item->SetQuantity(quantity);
        item->SetPosition(position);
        SI<ulmarsh::IObjectCollection> attributes(item->GetChequeItemAttr());
        // The outer NextSibling has to start from the item, so this loop relies on the cursor
        // being back there once no attribute is left.
        for (bool attr = xml.FirstChild("ChequeItemAttr"); attr; attr = xml.NextSibling("ChequeItemAttr")) {
            SI<IChequeItemAttr> attribute = CreateChild<IChequeItemAttr>("ChequeItemAttr");
            attribute->SetName(xml.GetString("name"));
            attribute->SetValue(xml.GetString("value"));
            attributes->Add(attribute.Get());
        }
        list->Add(item.Get());
    }
    return 0;
}

const char* CCheque::ValidateItems(IValidator* validator, long long& sum)
{
    SI<IValidator> check(validator);
    // On failure sum holds only the items before the failing one: with amounts 100 and 250
    // accepted and the third item refused, it is 350. An empty list passes with 0.
    sum = 0;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        SI<IChequeItem> item = ItemAt(GetChequeCollection(), i);
        if (!check->ValidateInt64("amount", &item->GetAmount())) return "Неверная сумма позиции чека [amount]";
        if (!check->ValidateString("product", item->GetProduct()))
            return "Неверное наименование товара позиции чека [product]";
        if (!check->ValidateDouble("quantity", &item->GetQuantity())) return "Неверное количество товара [quantity]";
        SI<ulmarsh::IObjectCollection> attributes(item->GetChequeItemAttr());
        for (int j = 0; j < attributes->GetCount(); ++j) {
            SI<IChequeItemAttr> attribute(attributes->GetAt(j));
            if (*attribute->GetName() == '\0') return "Один из атрибутов чека имеет пустое имя";
            if (*attribute->GetValue() == '\0') return "Один из атрибутов чека имеет пустое значение";
        }
        // Reached only once the item's attributes have passed too.
        sum += item->GetAmount();
    }
    return nullptr;
}

}  // namespace loyalty
