// The loyalty interfaces that the client interface's operations take and
// give. The requests and responses not built yet are declared here by name
// only; the operations use every one by pointer.
#pragma once

#include "card_info_item_interface.h"
#include "cardholder_info_item_interface.h"
#include "cheque_item_attr_interface.h"
#include "cheque_item_interface.h"
#include "deal_interface.h"
#include "extension_interface.h"
#include "fmt_card_info_item_interface.h"
#include "form_options_item_interface.h"
#include "issued_deal_interface.h"
#include "object_collection_interface.h"
#include "payment_item_interface.h"

namespace loyalty {
class IAuthDealsRequest;
class IAuthRequest;
class IAuthResponse;
class ICardholderRequest;
class IDirectRequest;
class IInfoDealsResponse;
class IInfoRequest;
class IIssueDealRequest;
class IIssueDealResponse;
class ILinkRequest;
class IQueryInfo;
class IRefundRequest;
class IRefundResponse;
class IReplaceRequest;
class ITokenResponse;
class ITransaction;
}  // namespace loyalty
