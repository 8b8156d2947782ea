// CInterpreter: the module's one embedded Python interpreter and its thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CChequeScripts;

// A thread of the interpreter's own starts the interpreter (isolated: no
// environment variables, no signal handlers) and finalises it, so the host
// may call from any thread and Python's idea of its main thread never
// changes. Jobs run on their caller's thread, one at a time.
class CInterpreter
{
public:
    typedef std::function<void(CChequeScripts&)> Job;

    // The module's interpreter (started at the first Run).
    static CInterpreter& Instance();

    // Runs job on the calling thread with the GIL held, starting the
    // interpreter first when it is not running. False when
    // the interpreter cannot start or job throws: error then says why.
    bool Run(const Job& job, std::string& error);

    // Finalises the interpreter and ends its thread (nothing when not
    // running); the next Run starts a fresh one.
    void Shutdown();

    ~CInterpreter();

private:
    CInterpreter() = default;
    void ThreadMain();
    // Starts the interpreter's thread when it is not running; false with
    // error set when the interpreter cannot start.
    bool Start(std::string& error);

    std::mutex m_callers;  // one Run or Shutdown at a time
    std::mutex m_mutex;    // guards what follows
    std::condition_variable m_wake;
    std::thread m_thread;
    enum State
    {
        Stopped,
        Starting,
        Running,
        Stopping
    } m_state = Stopped;
    CChequeScripts* m_scripts = nullptr;  // while Running
    std::string m_error;                  // why the last start failed
};
