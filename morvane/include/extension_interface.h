// IExtension: a typed block of named text parameters that travels with a
// transaction beyond its fixed fields.
#pragma once

#include "object_collection_interface.h"
#include "property_table.h"

// Params holds the parameters as string pairs, created under the name
// "ExtensionParam", in the order they were added; one name may repeat.
#define EXTENSION_PROPERTIES(P)          \
    P(Text, Type, "Type", "")            \
    P(Bool, Critical, "Critical", false) \
    P(PairList, Params, "Params", "ExtensionParam")

namespace loyalty {

class IExtension : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "loyalty::IExtension(1.8)";

    // Getters and setters after the seven operations of ulmarsh::Interface,
    // in table order, as the kinds of property_table.h have them.
    ULMARSH_ABSTRACT_ACCESSORS(EXTENSION_PROPERTIES)

    // The parameter operations work on the Params list. Each throws
    // ulmarsh::CException -401 when Params is empty (SetParams emptied it,
    // or it could not be created) or an entry is no string pair.

    // Appends a parameter (NULL stores ""); any name, also an empty or a
    // repeated one. Also throws -401 when the parameter cannot be created.
    virtual void AddParam(const char* name, const char* value) = 0;
    // Removes every parameter.
    virtual void ClearParams() = 0;
    // The name, respectively the value, of the parameter at index; valid
    // while that parameter is in the list and unchanged. Also throws -401
    // for an index outside 0..GetParamCount()-1.
    virtual const char* GetParamName(int index) = 0;
    virtual const char* GetParamValue(int index) = 0;
    virtual int GetParamCount() = 0;
    // The value of the first parameter whose name equals name byte for byte;
    // NULL when there is none (also for a NULL name).
    virtual const char* GetParam(const char* name) = 0;
    ~IExtension() override {}
};

}  // namespace loyalty
