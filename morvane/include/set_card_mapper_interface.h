// ISetCardMapper: how the client hands its card mapper to a request.
#pragma once

#include "card_mapper_interface.h"

namespace loyalty {

class ISetCardMapper : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::ISetCardMapper";

    // Holds mapper (queried for "loyalty::ICardMapper", own reference); NULL
    // removes it. The request's XML form then carries the mapped identifier.
    virtual void SetCardMapper(ICardMapper* mapper) = 0;
    ~ISetCardMapper() override {}
};

}  // namespace loyalty
