// IObjectMgr: the factory's registry of live objects and object paths.
#pragma once

#include "interface.h"

namespace ulmarsh {

class IObject;

class IObjectMgr : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IObjectMgr_V3";

    // Both 0, or a negative code. No references are taken.
    virtual int RegisterObject(IObject* object) = 0;
    virtual int UnregisterObject(IObject* object) = 0;
    // The registered object with identifier *id, no reference added, or NULL.
    virtual IObject* FindObjectById(const long long* id) = 0;
    // Writes object's path ("/Factory/QOR/...") into buffer of size bytes;
    // 0, or -1 when it does not fit.
    virtual int GetObjectPath(IObject* object, char* buffer, unsigned size) = 0;
    // 0, or -1 when the path is already taken.
    virtual int RegisterObjectPath(IObject* object) = 0;
    virtual int UnregisterObjectPath(IObject* object) = 0;
    // The object registered under path, no reference added, or NULL.
    virtual IObject* FindObjectByPath(const char* path) = 0;
    ~IObjectMgr() override {}
};

}  // namespace ulmarsh
