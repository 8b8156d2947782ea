// How the deals responses answer for their authorisation part.
#pragma once

#include <cstring>

#include "auth_response_interface.h"

namespace loyalty {

// A response's QueryAggregated over its AuthResp child: for
// "loyalty::IAuthResponse(1.11)" the child's interface (one reference added),
// so that the response can be read wherever an authorisation response is;
// NULL for any other identifier, and without a child.
inline ulmarsh::Interface* QueryAuthResp(IAuthResponse* authResp, const char* id)
{
    if (authResp == nullptr || std::strcmp(id, IAuthResponse::IID) != 0) return nullptr;
    return authResp->QueryInterface(id);
}

}  // namespace loyalty
