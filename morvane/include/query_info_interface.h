// IQueryInfo: what the core needs to know of a request before it stores it.
#pragma once

#include "interface.h"

namespace loyalty {

class IQueryInfo : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IQueryInfo";

    // Operation types, which pick the message the uploader sends.
    enum OperationType
    {
        kAuthorisation = 1,
        kRefund = 2,
        kOtherTransaction = 3,
        kCardholder = 4
    };

    // Whether the request may be kept and sent later when the centre does not
    // answer.
    virtual bool IsOfflineAllowed() = 0;
    // One of OperationType.
    virtual int GetOperationType() = 0;
    ~IQueryInfo() override {}
};

}  // namespace loyalty
