// The loyalty interfaces that the client interface's operations take and
// give, by pointer only: a caller includes the headers of those it uses.
#pragma once

namespace ulmarsh {
class Interface;
class IObjectCollection;
}  // namespace ulmarsh

namespace loyalty {
class IAuthDealsRequest;
class IAuthRequest;
class IAuthResponse;
class ICardInfoItem;
class ICardholderInfoItem;
class ICardholderRequest;
class IChequeItem;
class IChequeItemAttr;
class IDeal;
class IDirectRequest;
class IExtension;
class IFmtCardInfoItem;
class IFormOptionsItem;
class IInfoDealsResponse;
class IInfoRequest;
class IIssueDealRequest;
class IIssueDealResponse;
class IIssuedDeal;
class ILinkRequest;
class IPaymentItem;
class IQueryInfo;
class IRefundRequest;
class IRefundResponse;
class IReplaceRequest;
class ITokenResponse;
class ITransaction;
}  // namespace loyalty
