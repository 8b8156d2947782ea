// CResponseReader: reads the centre's parsed answers into the loyalty
// response objects, creating their items as configured children of the
// client.
#pragma once

#include "auth_response_interface.h"
#include "deal_type_interface.h"
#include "product_group_interface.h"
#include "info_deals_response_interface.h"
#include "issue_deal_response_interface.h"
#include "refund_response_interface.h"
#include "soapH.h"
#include "token_response_interface.h"

#include <log4cplus/logger.h>

namespace loyalty {

class CMorvane;

// Each reader returns minus the answer's status code (so a negative status
// gives a positive value), -1 when an item of the response cannot be created
// (logged at ERR) and -589 "Неизвестная ошибка SOAP" as the client's last
// error when a part the answer must hold is missing (logged at ASSERT; the
// token reader returns 0 there). A description of the status becomes the
// client's last error with minus the code. Absent optional elements leave
// their properties as they were; a sequence that is present replaces the
// collection's items.
class CResponseReader
{
public:
    explicit CResponseReader(CMorvane& client);

    int ReadAuthResponse(ns1__AuthResponseData* answer, IAuthResponse* response);
    int ReadTokenResponse(ns1__TokenResponseData* answer, ITokenResponse* response);
    int ReadIssueDealResponse(ns1__IssueDealResponseData* answer, IIssueDealResponse* response);
    int ReadInfoDealsResponse(ns1__InfoDealsResponseData* answer, IInfoDealsResponse* response);
    // The authorisation part into response's "loyalty::IAuthResponse(1.11)"
    // (its own result not used), the refunded payment items, then minus the
    // status code; the description is logged at ERR.
    int ReadRefundResponse(ns1__RefundResponseData* answer, IRefundResponse* response);
    // The packet status of reverse and batchLoad: minus its code; logs
    // prefix + " %d (%s)" at ERR with a description, prefix + " %d" at INF
    // without. There is no response object.
    int ReadStatus(ns1__ResponseStatus* status, const char* prefix);
    // ReadStatus of a reverse answer, in the form of the operation table (a
    // reverse has no response object).
    int ReadReverseStatus(ns1__ResponseStatus* status, ulmarsh::Interface* noResponse);

    // The display name of an account statement line's operation kind.
    static const char* OperTypeDisplayName(const char* operKind);

    log4cplus::Logger GetLogger() const;

private:
    // Reads what the answer holds besides its status; throws what item
    // creation throws.
    void ReadAuthParts(ns1__AuthResponseData& answer, IAuthResponse& response);
    // Sets the status description as the last error and logs it.
    void TakeDescription(int code, const char* description);
    // -589 after the assertion text for a missing part.
    int Missing(const char* assertText);
    template <class Item, class Sequence, class Fill>
    void ReadList(ulmarsh::IObjectCollection* target, Sequence* sequence, const char* name, Fill fill);
    ulmarsh::SI<IDeal> MakeDeal(const ns1__Deal& deal);
    ulmarsh::SI<IDealType> MakeDealType(const ns1__DealType& type);
    ulmarsh::SI<IProductGroup> MakeProductGroup(const ns1__ProductGroup& group);
    // Runs body; a failed item creation gives -1, logged at ERR.
    template <class Body>
    int CatchingCreation(Body body);

    CMorvane& m_client;
};

}  // namespace loyalty
