#include "interpreter.h"

#include <Python.h>
#include <dlfcn.h>

#include <memory>
#include <stdexcept>

#include "cheque_scripts.h"
#include "memory_counter.h"

namespace {

// Python's extension modules (lib-dynload) take the interpreter's symbols
// from the global scope, but the framework loads this module, and with it
// libpython, privately. The library is made global once and kept for the
// life of the process: extension modules are never unloaded, so libpython
// must not be either.
void MakePythonGlobal()
{
    static void* const handle = [] {
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(&Py_InitializeFromConfig), &info) == 0 || info.dli_fname == nullptr)
            return static_cast<void*>(nullptr);
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
    }();
    (void)handle;
}

// An error text of a failed start step.
std::string StatusText(const char* step, const PyStatus& status)
{
    std::string text = step;
    if (status.err_msg != nullptr) text += std::string(": ") + status.err_msg;
    return text;
}

// Starts the interpreter on the calling thread; "" or why it failed.
std::string StartPython()
{
    if (Py_IsInitialized()) return "интерпретатор Python уже запущен в процессе другим модулем";
    MakePythonGlobal();

    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    // Plain malloc for every domain: the memory counter relies on it.
    preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
    preconfig.utf8_mode = 1;
    PyStatus status = Py_PreInitialize(&preconfig);
    if (PyStatus_Exception(status)) return StatusText("Py_PreInitialize", status);
    CMemoryCounter::Install();

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;
    config.configure_c_stdio = 0;
    config.parse_argv = 0;
    config.site_import = 0;
    config.user_site_directory = 0;
    // The scripts' directory is the kit's library directory: no caches there.
    config.write_bytecode = 0;
    config.pathconfig_warnings = 0;
    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        CMemoryCounter::Uninstall();
        return StatusText("Py_InitializeFromConfig", status);
    }
    return "";
}

void StopPython()
{
    Py_FinalizeEx();
    CMemoryCounter::Uninstall();
}

}  // namespace

CInterpreter& CInterpreter::Instance()
{
    static CInterpreter interpreter;
    return interpreter;
}

CInterpreter::~CInterpreter()
{
    Shutdown();
}

void CInterpreter::ThreadMain()
{
    // The interpreter's start and finalisation, on this thread; m_mutex is
    // held only while the state changes.
    std::string error = StartPython();
    std::unique_ptr<CChequeScripts> scripts;
    if (error.empty()) {
        try {
            scripts.reset(new CChequeScripts());
        } catch (const std::exception& e) {
            error = e.what();
            StopPython();
        }
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!error.empty()) {
        m_error = error;
        m_state = Stopped;
        m_wake.notify_all();
        return;
    }

    // Idle, the thread leaves the GIL to the callers' jobs and to threads a
    // script may have started.
    PyThreadState* thread = PyEval_SaveThread();
    m_scripts = scripts.get();
    m_state = Running;
    m_wake.notify_all();
    m_wake.wait(lock, [this] { return m_state == Stopping; });
    m_scripts = nullptr;
    lock.unlock();
    PyEval_RestoreThread(thread);
    scripts.reset();
    StopPython();
}

bool CInterpreter::Start(std::string& error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_thread.joinable()) return true;
    m_state = Starting;
    m_thread = std::thread(&CInterpreter::ThreadMain, this);
    m_wake.wait(lock, [this] { return m_state != Starting; });
    if (m_state == Running) return true;
    error = m_error;
    lock.unlock();
    m_thread.join();
    return false;
}

bool CInterpreter::Run(const Job& job, std::string& error)
{
    std::lock_guard<std::mutex> caller(m_callers);
    if (!Start(error)) return false;
    // The job runs on the caller's thread under a thread state of its own:
    // handing each job to the interpreter's thread and waiting for it cost
    // two thread wake-ups per cheque, most of a cheque's time.
    error.clear();
    const PyGILState_STATE gil = PyGILState_Ensure();
    try {
        job(*m_scripts);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "неизвестная ошибка скрипта";
    }
    PyGILState_Release(gil);
    return error.empty();
}

void CInterpreter::Shutdown()
{
    std::lock_guard<std::mutex> caller(m_callers);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_state = Stopping;
    }
    m_wake.notify_all();
    m_thread.join();
    m_state = Stopped;
}
