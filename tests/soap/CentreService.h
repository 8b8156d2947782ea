// One connection of the test processing centre: the generated service with
// its seventeen operations answered from the centre's scripts.
#pragma once

#include "CentreCall.h"
#include "CentreReply.h"
#include "qor_centreDORVOLoyaltyPCPoints_USCORESoapBindingService.h"

namespace qor_test {

class TestCentre;

class CentreService : public qor_centre::DORVOLoyaltyPCPoints_USCORESoapBindingService
{
public:
    // Takes over the listener's accepted socket and its TLS context.
    CentreService(const struct soap& listener, TestCentre& centre);
    ~CentreService() override;

    // Answers the light echo: "/ping.html" gets a small HTML page, any
    // other path 404. Installed as the listener's HTTP GET handler.
    static int ServeGet(struct soap* soap);

    int activate(qor_centre::ns1__AuthRequestData* request, qor_centre::ns1__activateResponse& result) override;
    int linkCard(qor_centre::ns1__LinkRequestData* request, qor_centre::ns1__linkCardResponse& result) override;
    int replaceCard(qor_centre::ns1__LinkRequestData* request, qor_centre::ns1__replaceCardResponse& result) override;
    int getInfo(qor_centre::ns1__TransactionData* transaction, qor_centre::ns1__getInfoResponse& result) override;
    int getInfo2(qor_centre::ns1__InfoRequestData* request, qor_centre::ns1__getInfo2Response& result) override;
    int authPoints(qor_centre::ns1__AuthRequestData* request, qor_centre::ns1__authPointsResponse& result) override;
    int authGift(qor_centre::ns1__AuthRequestData* request, qor_centre::ns1__authGiftResponse& result) override;
    int reverse(qor_centre::ns1__TransactionData* transaction, qor_centre::ns1__reverseResponse& result) override;
    int batchLoad(qor_centre::ns1__BatchRequestData* request, qor_centre::ns1__batchLoadResponse& result) override;
    int refund(qor_centre::ns1__RefundRequestData* request, qor_centre::ns1__refundResponse& result) override;
    int echo(char* request, qor_centre::ns1__echoResponse& result) override;
    int getAuthToken(qor_centre::ns1__AuthRequestData* request, qor_centre::ns1__getAuthTokenResponse& result) override;
    int directPoints(qor_centre::ns1__DirectRequestData* request,
                     qor_centre::ns1__directPointsResponse& result) override;
    int setCardholder(qor_centre::ns1__CardholderRequestData* request,
                      qor_centre::ns1__setCardholderResponse& result) override;
    int getInfoDeals(qor_centre::ns1__TransactionData* request, qor_centre::ns1__getInfoDealsResponse& result) override;
    int authDeals(qor_centre::ns1__AuthDealsRequestData* request, qor_centre::ns1__authDealsResponse& result) override;
    int issueDeal(qor_centre::ns1__IssueDealRequestData* request, qor_centre::ns1__issueDealResponse& result) override;

private:
    // Frees the request just answered and its answer, once the answer is
    // sent: a kept-alive connection would otherwise hold every request it
    // served until it ends. Installed as the service's serve-loop step.
    static int FreeAnswered(struct soap* soap);
    // Records the call, then answers it as scripted: SOAP_OK with `answer`
    // set, or the fault, HTTP error or dropped connection of the script.
    template <class Request, class Answer>
    int Handle(const char* operation, Request* request, Answer*& answer);
    // Counts the request against the centre's limit per connection (the
    // answer at the limit closes the connection), then runs the parts of a
    // script that replace the answer; SOAP_OK when the answer itself is to
    // be sent.
    int Deviate(const CentreReply& reply);
    int Drop();
    int CutShort(CentreReply::Cut cut);
    int SendHttpError(const CentreReply& reply);
    int SendFault(const CentreFault& fault);
    // The runtime's send step, handed one byte a second until the centre stops.
    static int TrickleSend(struct soap* soap, const char* data, size_t length);
    // The answer of the script: its content read into a new answer, then
    // its status; null when the content cannot be read.
    template <class Answer>
    Answer* NewAnswer(const CentreReply& reply);

    TestCentre& centre_;
    struct soap* scratch_;                                 // answers built from scripts, until sent
    int (*plainSend_)(struct soap*, const char*, size_t);  // the runtime's own send step
    int requests_ = 0;                                     // answered on this connection
};

}  // namespace qor_test
