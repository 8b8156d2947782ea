// CScriptBuilder: the script module's cheque builder.
#pragma once

#include <mutex>
#include <string>

#include "cheque_builder_interface.h"
#include "interface_impl.h"
#include "object_ex.h"
#include "python_object_factory_interface.h"
#include "smart_interface.h"

// Runs the cheque functions of one script file in the module's Python
// interpreter. The request and the response are copied through the binder,
// its configured child "PythonObjectFactory"; the script then runs, also on
// the caller's thread, under the interpreter's lock. A script's failure is one log line and a false result, never an exception.
class CScriptBuilder : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<IChequeBuilder>
{
public:
    static constexpr const char* TypeId = "08F91FB1-EEF1-49ab-BD11-E766C5B6379E";

    explicit CScriptBuilder(ulmarsh::ISysObject* node);
    ~CScriptBuilder() override;

    // Creates the binder; without it the builder is not created.
    int OnCreate() override;
    void OnDestroy() override;

    bool BuildCheque(const char* scriptName, ulmarsh::Interface* request, ulmarsh::Interface* response, bool succeeded,
                     ulmarsh::IString* out) override;
    void SetScriptPath(const char* path) override;
    const char* GetScriptPath() override;

private:
    // The script's side of object: its copy in out, or false for None.
    bool Export(ulmarsh::Interface* object, CScriptObject& out);

    ulmarsh::SI<IPythonObjectFactory> m_binder;
    std::mutex m_pathLock;  // the path may be set while another thread builds
    std::string m_scriptPath;
};
