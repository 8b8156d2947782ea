// The payment list as requests and responses write it: a "PayMeans" element
// with an "item" per payment.
#pragma once

#include "object_collection_interface.h"
#include "object_interface.h"
#include "xml_navigator.h"

namespace loyalty {

// A "PayMeans" child of the cursor element with an "item" per IPaymentItem of
// payments: the pay means as the attribute meansAttribute ("type" in
// requests, "means" in refund responses), then "amount". The cursor ends
// where it started. Throws CException -401 for an entry that is no payment.
void SavePayMeans(ulmarsh::CXmlNavigator& xml, ulmarsh::IObjectCollection* payments, const char* meansAttribute);

// Appends to payments a new "PaymentItem" (created under owner) for each
// "item" child of the cursor element, as SavePayMeans writes them; a missing
// amount reads as 0. Throws CException -401 when an item cannot be created.
void LoadPayMeans(ulmarsh::CXmlNavigator& xml, ulmarsh::IObjectCollection* payments, ulmarsh::IObject* owner,
                  const char* meansAttribute);

}  // namespace loyalty
