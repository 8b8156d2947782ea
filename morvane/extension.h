// CExtension: a typed block of named text parameters of a transaction.
#pragma once

#include "extension_interface.h"
#include "interface_impl.h"
#include "object.h"
#include "python_object.h"
#include "serializible2xml.h"

namespace loyalty {

class CExtension : public ulmarsh::CObject,
                   public ulmarsh::CInterfaceImpl<IExtension>,
                   public ulmarsh::CSerializible2XmlImpl<CExtension>,
                   public CPythonObjectImpl<IExtension>
{
public:
    static constexpr const char* TypeId = "87A6EBA5-A7AA-4642-84BA-15E9584AF755";

    explicit CExtension(ulmarsh::ISysObject* node);

    // Creates the parameter list; one that cannot be created stays empty and
    // the extension is created all the same.
    int OnCreate() override;
    void OnDestroy() override;

    ULMARSH_ACCESSORS(EXTENSION_PROPERTIES)

    // IExtension's parameter operations.
    void AddParam(const char* name, const char* value) override;
    void ClearParams() override;
    const char* GetParamName(int index) override;
    const char* GetParamValue(int index) override;
    int GetParamCount() override;
    const char* GetParam(const char* name) override;

private:
    // The parameter at index; throws -401 outside the list or for an entry
    // that is no string pair.
    ulmarsh::IStringPair* ParamAt(int index);

    ULMARSH_PROPERTY_TABLE(EXTENSION_PROPERTIES)
};

}  // namespace loyalty
