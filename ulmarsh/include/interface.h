// The root of every interface and the part registration hook.
//
// Every module compiles this header on its own and calls other modules only
// through these tables of virtual operations, so the order of the operations
// below is a binary contract: new operations go after the existing ones,
// never between them.
#pragma once

namespace ulmarsh {

// Root interface. Each interface type declares its identifier text as IID;
// the smart pointer SI<I> queries by it.
class Interface
{
public:
    static constexpr const char* IID = "ulmarsh::Interface";

    // The object's interface for identifier id with one reference added for
    // the caller, or NULL when the object has none (no error is recorded).
    virtual Interface* QueryInterface(const char* id) = 0;
    // Drops one reference; returns the count after the drop. At 0 the object
    // is gone and the pointer must not be used again.
    virtual int Release() = 0;
    // Adds one reference; returns the count after the increment.
    virtual int AddRef() = 0;
    // Fixed text of one of the object's own error codes, or NULL. The text
    // belongs to the object.
    virtual const char* GetErrorText(int /*code*/) { return nullptr; }
    // Text of the object's last error when its code is code, else NULL. The
    // text belongs to the object and lives until its next error.
    virtual const char* GetLastErrorText(int /*code*/) { return nullptr; }
    virtual ~Interface() {}
};

// One interface part of an object, as the configuration node files it under
// the part's identifier.
class IInterfaceImpl
{
public:
    // The identifier of the interface this part implements (a constant).
    virtual const char* GetInterfaceName() = 0;
    // Adds a reference to the whole object and returns the part as that
    // interface; the caller releases it.
    virtual Interface* GetInterface() = 0;

protected:
    // Parts are never deleted through this type.
    ~IInterfaceImpl() {}
};

}  // namespace ulmarsh
