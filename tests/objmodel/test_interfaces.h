// Small interfaces and object classes the object model tests build with.
#pragma once

#include "interface.h"
#include "interface_impl.h"
#include "object.h"

namespace test_support {

class ITestA : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "test::ITestA(1.1)";
    virtual int Value() = 0;
    ~ITestA() override {}
};

class ITestB : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "test::ITestB";
    virtual int Other() = 0;
    ~ITestB() override {}
};

// The "ulmarsh::Interface" part of an object, without a reference.
template <class T>
ulmarsh::Interface* Root(T* object)
{
    return static_cast<ulmarsh::CInterfaceImpl<ulmarsh::Interface>*>(static_cast<ulmarsh::CObject*>(object));
}

}  // namespace test_support
