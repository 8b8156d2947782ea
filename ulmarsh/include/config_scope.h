// CConfigScope: puts an object's configuration cursor back on its own element.
#pragma once

#include "object.h"

namespace ulmarsh {

// Whatever the code inside the scope entered, the cursor ends on the object's
// own element when the scope ends.
class CConfigScope
{
public:
    explicit CConfigScope(CObject* object) : m_object(object) {}
    CConfigScope(const CConfigScope&) = delete;
    CConfigScope& operator=(const CConfigScope&) = delete;
    ~CConfigScope()
    {
        while (m_object->EnterConfigChild(nullptr)) {
        }
    }

private:
    CObject* m_object;
};

}  // namespace ulmarsh
