// IObject: what every framework object answers.
#pragma once

#include "interface.h"

namespace ulmarsh {

class IFactory;

class IObject : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IObject_V6";

    // The factory that created the object; no reference added, NULL when none.
    virtual IFactory* GetFactory() = 0;
    // The node of the object this one was created under; no reference added,
    // NULL at the root.
    virtual IObject* GetParent() = 0;
    // The configured name the object was created by (belongs to the object).
    virtual const char* GetConfigName() = 0;
    // Run by the factory after creation: 0 or more on success; a negative
    // code makes the creation fail.
    virtual int OnCreate() = 0;
    // Run by the last Release before the object is deleted.
    virtual void OnDestroy() = 0;
    // Sets the object's own variable name; a NULL value erases it.
    virtual void SetEnvVar(const char* name, const char* value) = 0;
    // Looks a variable up: scope bit 1 the object's own variables, bit 2 the
    // parent chain; defaultValue when not found. The text belongs to the node.
    virtual const char* GetEnvVar(const char* name, const char* defaultValue, int scope) = 0;
    // Number of variables visible with the scope bits.
    virtual int GetEnvVarCount(int scope) = 0;
    // Name of the index-th visible variable; "" past the end.
    virtual const char* GetEnvVarName(int index, int scope) = 0;
    // The object's 64-bit identifier (0: none); points into the node.
    virtual const long long* GetId() = 0;
    // Sets the object's name, its element in the object path.
    virtual void SetObjectName(const char* name) = 0;
    // The object's name (belongs to the node).
    virtual const char* GetObjectName() = 0;
    // The type-identifier GUID text the object was created as ("" when none).
    virtual const char* GetClassId() = 0;
    ~IObject() override {}
};

}  // namespace ulmarsh
