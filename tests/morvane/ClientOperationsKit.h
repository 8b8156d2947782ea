// The client object initialised against the loopback centre with its own
// Terminal, Location and PartnerID, and what its operation tests share:
// requests made through the client's Create operations and the centre's
// recorded requests.
#pragma once

#include "ClientObjectKit.h"
#include "ClientRequests.h"
#include "log_levels.h"
#include "transaction_interface.h"

#include <string>
#include <type_traits>
#include <variant>

namespace qor_test {

namespace qc = qor_centre;

// The transaction of a recorded request (of its first element for a batch);
// NULL for echo.
inline const qc::ns1__TransactionData* TransactionOf(const CentreRequest& request)
{
    return std::visit(
        [](auto sent) -> const qc::ns1__TransactionData* {
            using Sent = decltype(sent);
            if constexpr (std::is_same_v<Sent, std::string>)
                return nullptr;
            else if constexpr (std::is_same_v<Sent, const qc::ns1__TransactionData*>)
                return sent;
            else if constexpr (std::is_same_v<Sent, const qc::ns1__BatchRequestData*>)
                return sent && sent->sequence && sent->sequence->__sizeitem > 0 &&
                               sent->sequence->item[0]->__union_BatchRequestItem == 1
                           ? sent->sequence->item[0]->union_BatchRequestItem.authData->transaction
                           : nullptr;
            else
                return sent ? sent->transaction : nullptr;
        },
        request);
}

// The text of a recorded choice slot; "(none)" when absent.
inline std::string Slot(char** slot)
{
    return slot && *slot ? *slot : "(none)";
}

class ClientOperations : public ClientObject
{
public:
    static constexpr const char* kCard = kPurchaseCard;

    loyalty::IMorvane* Client() const { return client_.Get(); }

    void SetUp() override
    {
        ClientObject::SetUp();
        Configure(client_.Get(), centre_, CertFile("client.p12"));
        Identify(client_.Get());
        ASSERT_EQ(client_->Init(), 0);
    }

    void TearDown() override { client_->UnInit(); }

public:
    template <class I>
    static ulmarsh::SI<I> Take(I* created)
    {
        return qor_test::Take(created);
    }

    // A valid payment of 15.00 by card for one cheque line.
    template <class Request>
    ulmarsh::SI<Request> Purchase(Request* created)
    {
        return qor_test::Purchase(client_.Get(), created);
    }

    // A request of the configured name for the card, pre-filled by the client.
    template <class I>
    ulmarsh::SI<I> ForCard(I* created, const char* card = kCard, int type = 5)
    {
        return qor_test::ForCard(created, card, type);
    }

protected:
    CentreCall LastCall() const
    {
        const std::vector<CentreCall> calls = centre_.Calls();
        return calls.empty() ? CentreCall{"(none)", "", std::string()} : calls.back();
    }

    // How many INF lines hold the XML element name.
    int Dumps(const std::string& element) const { return log.Count("<" + element, ulmarsh::LOG_INF); }
};

}  // namespace qor_test
