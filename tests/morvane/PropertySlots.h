// Interface operations reached by slot, as a separately built caller reaches
// them, and property values read back through the property set, both as
// text, so that the two can be compared.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "interface.h"
#include "object_property.h"
#include "property_interface.h"
#include "smart_interface.h"
#include "std_property.h"
#include "str_property.h"
#include "support/CallBySlot.h"

using test_support::CallOperation;

enum Kind
{
    kText,
    kInt,
    kLong,
    kInt64,
    kDouble,
    kBool,
    kObject
};

template <class T>
inline std::string Number(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// The value through the getter of property pair index (slot 2 * index), as
// text ("held" or "" for objects).
inline std::string Read(void* iface, int index, Kind kind)
{
    const int slot = 2 * index;
    switch (kind) {
        case kText:
            return CallOperation<const char*>(iface, slot);
        case kInt:
            return Number(*CallOperation<const int*>(iface, slot));
        case kLong:
            return Number(*CallOperation<const std::int32_t*>(iface, slot));
        case kInt64:
            return Number(*CallOperation<const long long*>(iface, slot));
        case kDouble:
            return Number(*CallOperation<const double*>(iface, slot));
        case kBool:
            return Number(*CallOperation<const bool*>(iface, slot));
        case kObject:
            return CallOperation<ulmarsh::Interface*>(iface, slot) != nullptr ? "held" : "";
    }
    return "?";
}

// Sets a value of the kind through the setter of property pair index (slot
// 2 * index + 1) and gives it as Read would; child is what an object setter
// takes.
inline std::string Write(void* iface, int index, Kind kind, ulmarsh::Interface* child = nullptr)
{
    const int slot = 2 * index + 1;
    switch (kind) {
        case kText: {
            const std::string value = "Ёж " + std::to_string(index);
            CallOperation<void>(iface, slot, value.c_str());
            return value;
        }
        case kInt: {
            const int value = 100 + index;
            CallOperation<void>(iface, slot, &value);
            return Number(value);
        }
        case kLong: {
            const std::int32_t value = -200 - index;
            CallOperation<void>(iface, slot, &value);
            return Number(value);
        }
        case kInt64: {
            const long long value = -5000000000LL - index;
            CallOperation<void>(iface, slot, &value);
            return Number(value);
        }
        case kDouble: {
            const double value = 0.5 + index;
            CallOperation<void>(iface, slot, &value);
            return Number(value);
        }
        case kBool: {
            const bool value = true;
            CallOperation<void>(iface, slot, &value);
            return Number(value);
        }
        case kObject:
            CallOperation<void>(iface, slot, child);
            return "held";
    }
    return "?";
}

// The value of the property set's property, as Read gives it.
inline std::string Stored(ulmarsh::IProperty* property)
{
    if (auto* text = dynamic_cast<ulmarsh::CStrProperty*>(property)) return text->Get();
    if (auto* value = dynamic_cast<ulmarsh::CStdProperty<int>*>(property)) return Number(value->Get());
    if (auto* value = dynamic_cast<ulmarsh::CLongProperty*>(property)) return Number(value->Get());
    if (auto* value = dynamic_cast<ulmarsh::CStdProperty<long long>*>(property)) return Number(value->Get());
    if (auto* value = dynamic_cast<ulmarsh::CStdProperty<double>*>(property)) return Number(value->Get());
    if (auto* value = dynamic_cast<ulmarsh::CStdProperty<bool>*>(property)) return Number(value->Get());
    if (auto* child = dynamic_cast<ulmarsh::CObjectPropertyBase*>(property)) return child->GetChild() ? "held" : "";
    return "?";
}

// The part of object that answers id, itself (an SI<Interface> made from it
// would hold the object's "ulmarsh::Interface" part instead).
inline ulmarsh::SI<ulmarsh::Interface> Part(ulmarsh::Interface* object, const char* id)
{
    ulmarsh::SI<ulmarsh::Interface> part;
    part.Attach(object->QueryInterface(id));
    return part;
}
