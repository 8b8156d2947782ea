// CKestrin: the operation engine's entries.
//
// NOT BUILT YET: every operation below answers -1 through EngineNotBuilt,
// logged at ERR, so a host learns at once that the kit cannot do it. This
// file is the one place to replace with the engine (stored operations,
// offline lists, reversals, information requests, cheques, Flush and
// SelectOperations), from its table of operations.
#include "kestrin.h"

#include "log_levels.h"
#include "log_message.h"

namespace loyalty {

int CKestrin::EngineNotBuilt(const char* operation) {
    ulmarsh::CLogMessage(GetLogger(), ulmarsh::LOG_ERR, __FILE__, __LINE__)
        .Write("%s: операция не поддерживается", operation);
    return SetError(-1, nullptr);
}

int CKestrin::GetInfo(const char*, int, IAuthResponse*) { return EngineNotBuilt("GetInfo"); }
int CKestrin::GetInfo(ulmarsh::Interface*, IAuthResponse*) { return EngineNotBuilt("GetInfo"); }
int CKestrin::GetInfo_V1(IInfoRequest*, IAuthResponse*) { return EngineNotBuilt("GetInfo_V1"); }
int CKestrin::Activate(IAuthRequest*, IAuthResponse*) { return EngineNotBuilt("Activate"); }
int CKestrin::AuthGift(IAuthRequest*, IAuthResponse*) { return EngineNotBuilt("AuthGift"); }
int CKestrin::LinkCard(ILinkRequest*, IAuthResponse*) { return EngineNotBuilt("LinkCard"); }
int CKestrin::ReplaceCard(IReplaceRequest*, IAuthResponse*) { return EngineNotBuilt("ReplaceCard"); }
int CKestrin::Reverse(ulmarsh::Interface*, int) { return EngineNotBuilt("Reverse"); }
int CKestrin::GetInfoDeals(const char*, int, IInfoDealsResponse*) { return EngineNotBuilt("GetInfoDeals"); }
int CKestrin::GetInfoDeals(ulmarsh::Interface*, IInfoDealsResponse*) { return EngineNotBuilt("GetInfoDeals"); }
int CKestrin::AuthDeals(IAuthDealsRequest*, IAuthResponse*) { return EngineNotBuilt("AuthDeals"); }
int CKestrin::DirectPoints(IDirectRequest*, IAuthResponse*) { return EngineNotBuilt("DirectPoints"); }
int CKestrin::IssueDeal(IIssueDealRequest*, IIssueDealResponse*) { return EngineNotBuilt("IssueDeal"); }
int CKestrin::Reverse_1_9(ulmarsh::Interface*, int) { return EngineNotBuilt("Reverse_1_9"); }
int CKestrin::SetCardholder(ICardholderRequest*, IAuthResponse*) { return EngineNotBuilt("SetCardholder"); }
int CKestrin::Flush() { return EngineNotBuilt("Flush"); }
int CKestrin::CommitOfflineOperations() { return EngineNotBuilt("CommitOfflineOperations"); }
int CKestrin::CancelOfflineOperations() { return EngineNotBuilt("CancelOfflineOperations"); }
int CKestrin::SelectOperations(const char*, ulmarsh::IObjectCollection*) { return EngineNotBuilt("SelectOperations"); }
int CKestrin::AuthPoints(IAuthRequest*, IAuthResponse*, int, const char*) { return EngineNotBuilt("AuthPoints"); }
int CKestrin::Refund(IRefundRequest*, IRefundResponse*, int, const char*) { return EngineNotBuilt("Refund"); }
int CKestrin::CloseCheque(const char*) { return EngineNotBuilt("CloseCheque"); }
int CKestrin::ConditionalReverse(const char*) { return EngineNotBuilt("ConditionalReverse"); }
int CKestrin::GetAuthToken(IAuthRequest*, ITokenResponse*) { return EngineNotBuilt("GetAuthToken"); }
int CKestrin::ReverseCheque(ITransaction*, IReverseResponse*, int) { return EngineNotBuilt("ReverseCheque"); }

// The older entries: the full AuthPoints and Refund without a cheque.
int CKestrin::AuthPoints(IAuthRequest* request, IAuthResponse* response) { return AuthPoints(request, response, 0, ""); }
int CKestrin::AuthPoints_V1(IAuthRequest* request, IAuthResponse* response, int flags) {
    return AuthPoints(request, response, flags, "");
}
int CKestrin::Refund(IRefundRequest* request, IRefundResponse* response) { return Refund(request, response, 0, ""); }
int CKestrin::Refund_V1(IRefundRequest* request, IRefundResponse* response, int flags) {
    return Refund(request, response, flags, "");
}

}  // namespace loyalty
