// Whether an operation pays in points: what its stored type says as
// "(Payment)" rather than "(Accounting)".
#pragma once

#include <cstring>

#include "object_collection_interface.h"
#include "payment_item_interface.h"
#include "smart_interface.h"

namespace loyalty {

// Whether payments (may be NULL) hold an item whose pay means is exactly "P".
// The request's own offline test looks at the first letter only: that one
// is the request's, this one names the stored operation.
inline bool HasPointsPayment(ulmarsh::IObjectCollection* payments)
{
    const int count = payments != nullptr ? payments->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        ulmarsh::SI<IPaymentItem> item(payments->GetAt(i));
        if (item.Get() != nullptr && item->GetPayMeans() != nullptr && std::strcmp(item->GetPayMeans(), "P") == 0)
            return true;
    }
    return false;
}

}  // namespace loyalty
