// IMorvaneBatchLoad: the client's upload of stored operations in one packet.
#pragma once

#include "interface.h"
#include "morvane_operation_types.h"

namespace loyalty {

class IMorvaneBatchLoad : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IMorvaneBatchLoad";

    // Sends the count stored requests (their "loyalty::IQueryInfo"
    // interfaces, in this order; the caller keeps them) as one batchLoad
    // call. -c for the packet's answered status c; a negative client code
    // when nothing was answered.
    virtual int BatchLoad(IQueryInfo** requests, int count) = 0;
    ~IMorvaneBatchLoad() override {}
};

}  // namespace loyalty
