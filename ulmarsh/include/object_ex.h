// CObjectEx: a framework object with a log client.
#pragma once

#include "log_client.h"
#include "object.h"

namespace ulmarsh {

class CObjectEx : public CObject, public CLogClient
{
public:
    explicit CObjectEx(ISysObject* node) : CObject(node), CLogClient(this) {}

    // Binds the logger; classes that override OnCreate call this first and
    // return its result when negative.
    int OnCreate() override { return Init(this); }

    // Statements made while the object is torn down look the logger up by
    // name again. CObject::OnDestroy is not called: it does nothing.
    void OnDestroy() override { MarkNotAttached(); }

    // A bound logger keeps the name it was bound under.
    void SetObjectName(const char* name) override
    {
        BindBeforeRename();
        CObject::SetObjectName(name);
    }
};

}  // namespace ulmarsh
