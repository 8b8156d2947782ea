// CChequeScripts: cheque scripts loaded and run inside the interpreter.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit_objects.h"
#include "py_ref.h"
#include "script_object.h"

// What one script run gave: the cheque text, or the line to log.
struct CScriptResult
{
    bool built = false;
    std::string text;     // UTF-8, when built
    int logLevel = 0;     // when not built: the level and text of the one line
    std::string logText;  // to log; it holds no data of the objects
};

// Lives between the interpreter's start and its finalisation; every call
// holds the GIL.
class CChequeScripts
{
public:
    // Throws std::runtime_error when the script-side helpers cannot be made.
    CChequeScripts();
    ~CChequeScripts();
    CChequeScripts(const CChequeScripts&) = delete;
    CChequeScripts& operator=(const CChequeScripts&) = delete;

    // Calls function(request, response, succeeded) of the script file path
    // (loaded once per path; a file that fails to load is tried again next
    // time). request and response arrive as read-only objects, NULL as None.
    // Built when the function returns a str.
    CScriptResult Build(const std::string& path, const std::string& function, const CScriptObject* request,
                        const CScriptObject* response, bool succeeded);

private:
    // The loaded script of path, or NULL with result's log line set.
    PyObject* Script(const std::string& path, CScriptResult& result);
    // The pending exception as "type: text" and its traceback, with every
    // text of secrets masked; clears it.
    std::string TakeException(const std::vector<std::string>& secrets);

    std::map<std::string, CPyRef> m_scripts;
    std::shared_ptr<CKitObjects> m_objects;  // what the scripts get
    CPyRef m_formatTraceback;                // traceback.format_tb
};
