// Calls an interface operation through the raw table of virtual operations by
// its slot number, as a module built separately against the published order
// calls it: a reordered or inserted operation then fails the test.
#pragma once

namespace test_support {

// Every interface's own operations follow the seven of ulmarsh::Interface
// (five operations and the two destructor entries).
constexpr int kFirstOwnSlot = 7;

// Calls operation number `operation` (from 0, counted after Interface's) of
// the interface at iface, passing iface as the object.
template <class R, class... A>
R CallOperation(void* iface, int operation, A... args)
{
    using Function = R (*)(void*, A...);
    void** table = *static_cast<void***>(iface);
    return reinterpret_cast<Function>(table[kFirstOwnSlot + operation])(iface, args...);
}

}  // namespace test_support
