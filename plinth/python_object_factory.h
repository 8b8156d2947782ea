// CPythonObjectFactory: turns kit objects into data for cheque scripts.
#pragma once

#include <mutex>
#include <string>

#include "interface_impl.h"
#include "object.h"
#include "python_object_factory_interface.h"
#include "smart_interface.h"
#include "xml_interface.h"

// The binder every bound object calls back (IScriptBinder::Bind): it copies
// the object's XML form (its own, or for an object with a property set only,
// its properties saved into an "XmlView" document) and reads the properties
// from the document's elements, its text kept beside them. Nothing of the
// object is kept after Export returns.
class CPythonObjectFactory : public ulmarsh::CObject, public ulmarsh::CInterfaceImpl<IPythonObjectFactory>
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
    // The document of the object's XML form under the root element rootName,
    // empty when it has neither an XML form nor a property set, or saving
    // fails.
    ulmarsh::SI<ulmarsh::IXml> SaveXml(ulmarsh::Interface* object, const std::string& rootName);

    std::mutex m_exporting;  // one export at a time: m_target is its state
    CScriptObject* m_target = nullptr;
};
