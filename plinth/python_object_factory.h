// CPythonObjectFactory: turns kit objects into data for cheque scripts.
#pragma once

#include <mutex>
#include <string>

#include "interface_impl.h"
#include "object_ex.h"
#include "python_object_factory_interface.h"
#include "smart_interface.h"

// The binder every bound object calls back (IScriptBinder::Bind): it has the
// object write its XML form (its own saved form, or for an object with a
// property set only, its properties one by one) into a ulmarsh::CFormWriter,
// with no document object behind. The script's values are made from that form
// when the script reads them, its text printed only when the script reads it.
// Nothing of the object is kept after Export returns.
class CPythonObjectFactory : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IPythonObjectFactory>
{
public:
    static constexpr const char* TypeId = "B8EADD3B-56BD-46eb-97EB-B699713E7070";

    explicit CPythonObjectFactory(ulmarsh::ISysObject* node);
    ~CPythonObjectFactory() override;

    bool Export(ulmarsh::Interface* object, CScriptObject& out) override;

    // 0 with the object copied into the export under way; -1 when pointer is
    // NULL or no export is under way (a call from outside Export).
    int Bind(ulmarsh::Interface* pointer, const char* interfaceId, const char* typeName) override;

private:
    // Writes the object's XML form under the root element rootName into
    // root, as the factory saves it (SaveObjectToXml) or, for an object with
    // a property set only, as its properties write themselves into a new
    // document. False when it has neither or writing fails.
    bool WriteForm(ulmarsh::Interface* object, const std::string& rootName, CFormElement& root);

    std::mutex m_exporting;  // one export at a time: m_target is its state
    CScriptObject* m_target = nullptr;
};
