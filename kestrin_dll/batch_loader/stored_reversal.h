// Sending a stored reversal: the uploader's pass and the core's operations
// that first send what waits.
#pragma once

#include "common/date_time_text.h"
#include "common/result_codes.h"
#include "db_operation_interface.h"
#include "morvane_interface.h"
#include "operation_status.h"

namespace loyalty {

// Sends operation's reversal through client and writes the answer into the
// operation, not yet into the store: the reversal's date-time and result,
// and "Cancelled" when the result is final (reversed, refused by the centre,
// refused by the validator). Returns the client's result.
inline int SendStoredReversal(IMorvane* client, IDbOperation* operation)
{
    const int result = client->Reverse(operation->GetRequest(), 0);
    operation->SetReverseDateTime(LocalDateTime14Now().c_str());
    operation->SetReverseErrorCode(result);
    if (IsFinalResult(result)) SetStatus(operation, OperationStatus::Cancelled);
    return result;
}

}  // namespace loyalty
