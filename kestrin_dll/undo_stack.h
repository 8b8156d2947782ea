// CUndoStack: the undo steps of an initialisation, run last first.
#pragma once

#include <deque>
#include <exception>

#include "exception.h"
#include "log_levels.h"
#include "log_message.h"

namespace loyalty {

// Steps are member operations of Owner without arguments; Owner gives the
// logger (GetLogger) its destructor reports through. One thread uses a stack
// at a time.
template <class Owner>
class CUndoStack
{
public:
    typedef void (Owner::*Step)();

    explicit CUndoStack(Owner* owner) : m_owner(owner) {}
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    // Runs the steps still held, last first. A step that throws is logged at
    // ERR and the rest still run: nothing leaves a destructor.
    ~CUndoStack()
    {
        while (!m_steps.empty()) {
            const Step undo = m_steps.back();
            m_steps.pop_back();
            try {
                (m_owner->*undo)();
            } catch (const std::exception& e) {
                LogLost(e.what());
            } catch (...) {
                LogLost("unknown exception");
            }
        }
    }

    // Runs step; when it returns, undo is pushed. When it throws, UndoAll
    // runs and the step's exception goes on (an exception of UndoAll itself
    // goes on instead).
    void Do(Step step, Step undo)
    {
        try {
            (m_owner->*step)();
        } catch (...) {
            UndoAll();
            throw;
        }
        m_steps.push_back(undo);
    }

    // Runs the undo steps, last first, removing each once it returned. When
    // one throws, the exception goes on and that step and the earlier ones
    // stay, for the next UndoAll.
    void UndoAll()
    {
        while (!m_steps.empty()) {
            (m_owner->*m_steps.back())();
            m_steps.pop_back();
        }
    }

    bool Empty() const { return m_steps.empty(); }

private:
    void LogLost(const char* what) noexcept
    {
        try {
            ulmarsh::CLogMessage(m_owner->GetLogger(), ulmarsh::LOG_ERR, __FILE__, __LINE__)
                .Write("Ошибка при отмене шага инициализации: %s", what);
        } catch (...) {
            // Nothing is left to report through.
        }
    }

    Owner* m_owner;
    std::deque<Step> m_steps;
};

}  // namespace loyalty
