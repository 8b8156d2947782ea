// The status of a stored operation as an enumeration; the store keeps its
// name, so the text crosses only at IDbOperation's Status property.
#pragma once

#include <cstring>

#include "db_operation_interface.h"

namespace loyalty {

enum class OperationStatus
{
#define OPERATION_STATUS(name) name,
#include "operation_status.def"
#undef OPERATION_STATUS
};

// The stored name of status.
inline const char* StatusName(OperationStatus status)
{
    switch (status) {
#define OPERATION_STATUS(name)  \
    case OperationStatus::name: \
        return #name;
#include "operation_status.def"
#undef OPERATION_STATUS
    }
    return "Unknown";
}

// The status a stored name stands for; Unknown for a name not in the list.
inline OperationStatus StatusFromName(const char* name)
{
#define OPERATION_STATUS(status) \
    if (name != nullptr && std::strcmp(name, #status) == 0) return OperationStatus::status;
#include "operation_status.def"
#undef OPERATION_STATUS
    return OperationStatus::Unknown;
}

inline OperationStatus StatusOf(IDbOperation* operation)
{
    return StatusFromName(operation->GetStatus());
}

inline void SetStatus(IDbOperation* operation, OperationStatus status)
{
    operation->SetStatus(StatusName(status));
}

}  // namespace loyalty
