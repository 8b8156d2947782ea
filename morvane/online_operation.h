// The client's online operations as one table: each row names the trace
// title, the dump elements, the SOAP operation, the builder of its request
// and the reader of its answer. CMorvane runs every row on one road.
#pragma once

#include "request_builder.h"
#include "response_reader.h"
#include "soap_client.h"

namespace loyalty {

// How a row ends.
enum OnlineOutcome
{
    // The answer is the response object's: dumped only when read without
    // failure, and a positive reader result (a negative status) counts as 0.
    kReadIntoResponse = 0,
    // The response is dumped whatever the reader gave.
    kDumpAlways = 1,
    // The reader's result is the operation's, positive ones included.
    kStatusIsResult = 2,
};

template <class Request, class SoapRequest, class Wrapper, class Answer, class Response>
struct COnlineOperation
{
    using RequestType = Request;
    using SoapRequestType = SoapRequest;
    using WrapperType = Wrapper;
    using ResponseType = Response;

    const char* title;
    const char* requestDump;
    const char* responseDump;  // NULL: no response dump
    int (SoapProxy::*call)(const char*, const char*, SoapRequest*, Wrapper&);
    int (CRequestBuilder::*build)(Request*, SoapRequest*);
    Answer* Wrapper::*answer;  // the wrapper's member holding the answer
    int (CResponseReader::*read)(Answer*, Response*);
    int outcome;  // OnlineOutcome bits
};

template <class Request, class SoapRequest, class Wrapper, class Answer, class Response>
constexpr COnlineOperation<Request, SoapRequest, Wrapper, Answer, Response> Online(
    const char* title, const char* requestDump, const char* responseDump,
    int (SoapProxy::*call)(const char*, const char*, SoapRequest*, Wrapper&),
    int (CRequestBuilder::*build)(Request*, SoapRequest*), Answer* Wrapper::*answer,
    int (CResponseReader::*read)(Answer*, Response*), int outcome)
{
    return {title, requestDump, responseDump, call, build, answer, read, outcome};
}

namespace online {

using B = CRequestBuilder;
using R = CResponseReader;

inline constexpr auto kGetInfo =
    Online("Запрос информации по карте GetInfo, выполнение online запроса", "GetInfoRequest", "GetInfoResponse",
           &SoapProxy::getInfo, &B::FillTransactionData, &ns1__getInfoResponse::response, &R::ReadAuthResponse,
           kReadIntoResponse);
inline constexpr auto kGetInfo_V1 =
    Online("Запрос информации по карте GetInfo2, выполнение online запроса", "GetInfoRequest", "GetInfoResponse",
           &SoapProxy::getInfo2, &B::FillInfoRequestData, &ns1__getInfo2Response::response, &R::ReadAuthResponse,
           kReadIntoResponse);
inline constexpr auto kAuthPoints_V1 =
    Online("Начисление баллов либо оплата баллами, выполнение online запроса", "AuthRequest", "AuthResponse",
           &SoapProxy::authPoints, &B::FillAuthRequestData, &ns1__authPointsResponse::response, &R::ReadAuthResponse,
           kDumpAlways);
inline constexpr auto kActivate =
    Online("Активация, выполнение online запроса", "ActivateRequest", "ActivateResponse", &SoapProxy::activate,
           &B::FillAuthRequestData, &ns1__activateResponse::response, &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kAuthGift = Online("Оплата подарочной картой, выполнение online запроса", "AuthGiftRequest",
                                         "AuthGiftResponse", &SoapProxy::authGift, &B::FillAuthRequestData,
                                         &ns1__authGiftResponse::response, &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kLinkCard =
    Online("Привязка карты, выполнение online запроса", "LinkCardRequest", "LinkCardResponse", &SoapProxy::linkCard,
           &B::FillLinkCardRequest, &ns1__linkCardResponse::response, &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kReplaceCard = Online("Замена карты, выполнение online запроса", "ReplaceCardRequest",
                                            "ReplaceCardResponse", &SoapProxy::replaceCard, &B::FillReplaceCardRequest,
                                            &ns1__replaceCardResponse::response, &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kReverse =
    Online("Отмена операции, выполнение online запроса", "ReverseRequest", nullptr, &SoapProxy::reverse,
           &B::FillTransactionData, &ns1__reverseResponse::status, &R::ReadReverseStatus, kStatusIsResult);
inline constexpr auto kRefund_V1 = Online("Возврат, выполнение online запроса ", "RefundRequest", "RefundResponse",
                                          &SoapProxy::refund, &B::FillRefundRequestData, &ns1__refundResponse::response,
                                          &R::ReadRefundResponse, kDumpAlways | kStatusIsResult);
inline constexpr auto kGetInfoDeals =
    Online("Запрос информации о купонах, выполнение online запроса", "GetInfoDealsRequest", "GetInfoDealsResponse",
           &SoapProxy::getInfoDeals, &B::FillTransactionData, &ns1__getInfoDealsResponse::response,
           &R::ReadInfoDealsResponse, kReadIntoResponse);
inline constexpr auto kAuthDeals =
    Online("Гашение купонов, выполнение online запроса", "AuthDealsRequest", "AuthDealsResponse", &SoapProxy::authDeals,
           &B::FillAuthDealsRequestData, &ns1__authDealsResponse::response, &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kDirectPoints =
    Online("Прямое изменение бонусного остатка на карте, выполнение online - запроса", "DirectPointsRequest",
           "DirectPointsResponse", &SoapProxy::directPoints, &B::FillDirectRequestData,
           &ns1__directPointsResponse::response, &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kIssueDeal = Online("Выпуск купона по карте, выполнение online - запроса", "IssueDealRequest",
                                          "IssueDealResponse", &SoapProxy::issueDeal, &B::FillIssueDealRequestData,
                                          &ns1__issueDealResponse::response, &R::ReadIssueDealResponse, kDumpAlways);
inline constexpr auto kSetCardholder =
    Online("SetCardholder, выполнение online запроса", "SetCardholderRequest", "SetCardholderResponse",
           &SoapProxy::setCardholder, &B::FillCardholderRequestData, &ns1__setCardholderResponse::response,
           &R::ReadAuthResponse, kDumpAlways);
inline constexpr auto kGetAuthToken = Online(
    "GetAuthToken, выполнение online запроса", "GetAuthTokenRequest", "GetAuthTokenResponse", &SoapProxy::getAuthToken,
    &B::FillAuthRequestData, &ns1__getAuthTokenResponse::response, &R::ReadTokenResponse, kReadIntoResponse);

}  // namespace online

}  // namespace loyalty
