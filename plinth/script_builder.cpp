/*
 * Turns a request and a response into cheque text by running one named script function.
 * BuildCheque copies both objects through the binder made in OnCreate, takes the script path and
 * passes everything to CInterpreter::Run, whose callback stores the script's result. The text
 * reaches the caller's string only when the script built it; the other outcomes are logged and
 * return false.
 */
#include "script_builder.h"

#include "_log_client.h"
#include "cheque_scripts.h"
#include "interpreter.h"

CScriptBuilder::CScriptBuilder(ulmarsh::ISysObject* node) : CObjectEx(node), CInterfaceImpl<IChequeBuilder>(node) {}

CScriptBuilder::~CScriptBuilder() {}

int CScriptBuilder::OnCreate()
{
    // The base class is created first, and its negative code is returned unchanged, before a
    // binder exists.
    const int result = CObjectEx::OnCreate();
    if (result < 0) return result;
    try {
        m_binder.Create("PythonObjectFactory", static_cast<ulmarsh::IObject*>(this));
    } catch (const std::exception&) {
        // Reported below like any other failed creation.
    }
    if (m_binder.Get() == nullptr) {
        QOR_LOG_ERR("Не удалось создать объект PythonObjectFactory");
        return -1;
    }
    return 0;
}

void CScriptBuilder::OnDestroy()
{
    // Reverse order of OnCreate: the child goes before the base class is torn down.
    m_binder.Release();
    CObjectEx::OnDestroy();
}

bool CScriptBuilder::Export(ulmarsh::Interface* object, CScriptObject& out)
{
    try {
        // A NULL object is an ordinary case here: it gives false without a call to the binder and
        // without a log line.
        return object != nullptr && m_binder->Export(object, out);
    } catch (const std::exception&) {
        // The object's own failure; its text may name the object's data.
        QOR_LOG_WAR("Объект не передан в скрипт: ошибка при его копировании");
        return false;
    }
}

bool CScriptBuilder::BuildCheque(const char* scriptName, ulmarsh::Interface* request, ulmarsh::Interface* response,
                                 bool succeeded, ulmarsh::IString* out)
{
    try {
        if (scriptName == nullptr || *scriptName == '\0' || out == nullptr) {
            QOR_LOG_WAR("BuildCheque: не задано имя скрипта или строка для чека");
            return false;
        }
        CScriptObject requestData, responseData;
        // A failed copy does not stop the build; the script function is called with NULL for that
        // side. Both copies are finished before the interpreter is entered.
        const bool hasRequest = Export(request, requestData);
        const bool hasResponse = Export(response, responseData);
        std::string path;
        {
            // Held just for the copy of the path, so SetScriptPath need not wait until a running
            // script ends.
            std::lock_guard<std::mutex> lock(m_pathLock);
            path = m_scriptPath;
        }
        const std::string function = scriptName;

        CScriptResult result;
        std::string error;
        const bool ran = CInterpreter::Instance().Run(
            [&](CChequeScripts& scripts) {
                result = scripts.Build(path, function, hasRequest ? &requestData : nullptr,
                                       hasResponse ? &responseData : nullptr, succeeded);
            },
            error);
        // Two failures are kept apart: ran is false when the interpreter could not run the
        // callback, and error says why. When the callback ran but gave no cheque, result carries
        // its own text and log level.
        if (!ran) {
            QOR_LOG_ERR("Интерпретатор Python недоступен: %s", error.c_str());
            return false;
        }
        if (!result.built) {
            QOR_LOG(result.logLevel, "%s", result.logText.c_str());
            return false;
        }
        out->SetString(result.text.c_str());
        return true;
    } catch (const std::exception& e) {
        QOR_LOG_ERR("BuildCheque: %s", e.what());
        return false;
    }
}

void CScriptBuilder::SetScriptPath(const char* path)
{
    std::lock_guard<std::mutex> lock(m_pathLock);
    m_scriptPath = path != nullptr ? path : "";
}

const char* CScriptBuilder::GetScriptPath()
{
    std::lock_guard<std::mutex> lock(m_pathLock);
    return m_scriptPath.c_str();
}
