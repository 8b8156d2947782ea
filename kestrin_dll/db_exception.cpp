/*
 * Turns a failing result code into a thrown exception.
 */
#include "db_exception.h"

namespace db_helper_objects {

void CDbException::Throw(int result, ulmarsh::Interface* object)
{
    const char* text = object != nullptr ? object->GetErrorText(result) : nullptr;
    // std::string cannot be built from null.
    throw CDbException(result, text != nullptr ? text : "");
}

}  // namespace db_helper_objects
