/*
 * Converts a payment list to and from XML by moving the caller's cursor through the document. Both
 * directions take the attribute name of the pay means from the caller, so reading needs the name
 * used in writing.
 */
#include "pay_means_xml.h"

#include "payment_item_interface.h"
#include "smart_interface.h"

namespace loyalty {

using ulmarsh::SI;

void SavePayMeans(ulmarsh::CXmlNavigator& xml, ulmarsh::IObjectCollection* payments, const char* meansAttribute)
{
    SI<ulmarsh::IObjectCollection> list(payments);
    xml.AddChild("PayMeans");
    for (int i = 0; i < list->GetCount(); ++i) {
        // If an entry is refused with an exception, the cursor stays inside PayMeans and the items
        // already written remain.
        SI<IPaymentItem> payment(list->GetAt(i));
        xml.AddChild("item");
        xml.SetString(meansAttribute, payment->GetPayMeans());
        xml.SetInt64("amount", &payment->GetAmount());
        xml.Parent();
    }
    xml.Parent();
}

void LoadPayMeans(ulmarsh::CXmlNavigator& xml, ulmarsh::IObjectCollection* payments, ulmarsh::IObject* owner,
                  const char* meansAttribute)
{
    SI<ulmarsh::IObjectCollection> list(payments);
    // The search starts at the cursor's own children, so the caller must already stand on the
    // PayMeans element.
    for (bool found = xml.FirstChild("item"); found; found = xml.NextSibling("item")) {
        SI<IPaymentItem> payment;
        // A failure here leaves the payments added by earlier rounds in the list.
        if (!payment.Create("PaymentItem", owner)) ulmarsh::ThrowNullInterface();
        payment->SetPayMeans(xml.GetString(meansAttribute));
        long long amount = 0;
        xml.GetInt64("amount", &amount);
        payment->SetAmount(amount);
        list->Add(payment.Get());
    }
}

}  // namespace loyalty
