// CDbException: a failed call of the SQL module, inside the operation store.
#pragma once

#include <stdexcept>
#include <string>

#include "interface.h"

namespace db_helper_objects {

// The SQL module's negative code (or -1 for the store's own failures) and its
// text. Never leaves the store: its operations turn it into their result.
class CDbException : public std::runtime_error
{
public:
    CDbException(int code, const std::string& text) : std::runtime_error(text), m_code(code) {}

    int GetCode() const { return m_code; }
    const char* GetText() const { return what(); }

    // Throws for a failed call of object (a provider or statement): result's
    // code with the object's text for it.
    [[noreturn]] static void Throw(int result, ulmarsh::Interface* object);

private:
    int m_code;
};

}  // namespace db_helper_objects
