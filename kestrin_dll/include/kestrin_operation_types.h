// The interfaces the core interface's operations take and give: the
// client's, and the core's reverse response.
#pragma once

#include "morvane_operation_types.h"
#include "object_collection_interface.h"

namespace loyalty {
class IReverseResponse;
}  // namespace loyalty
