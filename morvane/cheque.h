// CCheque: the cheque list that the authorisation request and response share:
// its items, their XML form and their validation.
#pragma once

#include "object_collection_interface.h"
#include "object_interface.h"
#include "smart_interface.h"
#include "validator_interface.h"
#include "xml_interface.h"

namespace loyalty {

// A base class reached only from its owner's code. The owner holds the list
// (IChequeItem entries) as a property and is the parent of the items made
// here ("ChequeItem", "ChequeItemAttr" and "Collection", looked up in the
// configuration relative to it). What fails throws CException; the owner's
// XML boundary turns it into -1.
class CCheque
{
public:
    // Position of an item that has none.
    static constexpr int kNoPosition = 2147483647;

    virtual ~CCheque() {}

    // The owner's list of cheque items (no reference added), or NULL.
    virtual ulmarsh::IObjectCollection* GetChequeCollection() = 0;
    // Makes list the owner's list of cheque items.
    virtual void SetChequeCollection(ulmarsh::IObjectCollection* list) = 0;
    // The owner, parent of what the cheque creates.
    virtual ulmarsh::IObject* GetChequeOwner() = 0;

    // The product of the item at index, its quantity and amount through the
    // two out arguments. Throws -401 for an index outside the list.
    virtual const char* GetItem(int index, double& quantity, long long& amount);
    virtual int GetItemCount();
    // Appends a new item of product, quantity and amount.
    virtual void AddItem(const char* product, const double& quantity, const long long& amount);
    virtual void ClearItems();
    // An "item" element each (attributes "product", "amount", "quantity" and
    // "position" unless it has none) with a "ChequeItemAttr" element per
    // attribute ("name", "value"), inside the cursor element; 0. The cursor
    // ends where it started.
    virtual int SaveItemsToXml(ulmarsh::IXml* node, int flags);
    // Replaces the list with the items of the cursor element's "item"
    // children; 0. A missing "position" reads as none, a missing number as 0.
    virtual int LoadItemsFromXml(ulmarsh::IXml* node);

    // Checks every item's amount, product, quantity and attributes; NULL
    // when all pass, else the first failure's text. sum gets the items'
    // amounts added up.
    const char* ValidateItems(IValidator* validator, long long& sum);

protected:
    // A new object of the configured name under the owner, as I. Throws -401
    // when it cannot be created.
    template <class I>
    ulmarsh::SI<I> CreateChild(const char* name)
    {
        ulmarsh::SI<I> child;
        if (!child.Create(name, GetChequeOwner())) ulmarsh::ThrowNullInterface();
        return child;
    }
};

}  // namespace loyalty
