// CLogClient: the logger of an object, named after its path in the object tree.
#pragma once

#include <log4cplus/logger.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "common/log_heard.h"
#include "common/secret_setting.h"
#include "log_levels.h"
#include "log_message.h"
#include "object.h"
#include "object_mgr_interface.h"
#include "smart_interface.h"

namespace ulmarsh {

// Until Init (and again from CObjectEx::OnDestroy on) every statement looks the
// logger up by name, so constructors and destructors log to the same logger.
class CLogClient
{
public:
    explicit CLogClient(CObject* owner) : m_notAttached(true), m_owner(owner) {}
    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    // From now on the object's lines go to the logger named after owner's
    // path; returns 0. The logger is bound, and the path built, when a line
    // of the object is first heard: most objects never write one.
    int Init(CObject* /*owner*/)
    {
        // Two flags, set without the lock: every object made runs this, and
        // the logger itself is only written and read under the lock.
        m_notAttached.store(false, std::memory_order_relaxed);
        m_bound.store(false, std::memory_order_relaxed);
        return 0;
    }

    // The object path with the leading "/" dropped and every "/" turned into
    // "." (/Factory/QOR/Morvane gives Factory.QOR.Morvane); the configured
    // name when there is no factory, no object manager or the path does not
    // fit 256 bytes.
    static std::string GetLoggerName(CObject* owner)
    {
        if (IFactory* factory = owner->GetFactory()) {
            SI<IObjectMgr> objectMgr(factory);
            char path[256] = "";
            if (objectMgr.Get() != nullptr &&
                objectMgr->GetObjectPath(static_cast<IObject*>(owner), path, sizeof path) == 0) {
                std::string name(path, strnlen(path, sizeof path));
                if (!name.empty() && name[0] == '/') name.erase(0, 1);
                for (char& c : name)
                    if (c == '/') c = '.';
                return name;
            }
        }
        const char* configName = owner->GetConfigName();
        return configName ? configName : "";
    }

    log4cplus::Logger GetLogger() const
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bound && !m_notAttached) return m_logger;
        }
        // Looked up outside the lock: the path is the factory's, under its own.
        log4cplus::Logger logger = log4cplus::Logger::getInstance(GetLoggerName(m_owner));
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_notAttached) return logger;
        if (!m_bound) {
            m_logger = logger;
            m_bound = true;
        }
        return m_logger;
    }

    // Writes the owner's variables, its own and its parents', at INF, one
    // line each, the value as ShownSettingValue shows it (a name the kit
    // does not know, or a password's, masked). Nothing is looked at when
    // INF is not heard.
    void LogEnvironment() const
    {
        const log4cplus::Logger logger = GetLogger();
        if (!IsHeard(logger, LOG_INF)) return;
        const char* configName = m_owner->GetConfigName();
        CLogMessage(logger, LOG_INF, __FILE__, __LINE__).Write("Переменные окружения %s", configName ? configName : "");
        const int count = m_owner->GetEnvVarCount(3);
        for (int i = 0; i < count; ++i) {
            const char* name = m_owner->GetEnvVarName(i, 3);
            if (name == nullptr) name = "";
            const char* value = m_owner->GetEnvVar(name, "", 3);
            if (value == nullptr) value = "";
            CLogMessage(logger, LOG_INF, __FILE__, __LINE__)
                .Write("%s = \"%s\"", name, ShownSettingValue(name, value).c_str());
        }
    }

    static constexpr const char* kMaskedValue = kMaskedSettingValue;

protected:
    // Binds the logger now when Init left it to the first line: the name it
    // is bound under is the one the object had at Init.
    void BindBeforeRename() const
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bound || m_notAttached) return;
        }
        static_cast<void>(GetLogger());
    }

    void MarkNotAttached()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notAttached = true;
    }

private:
    // An object may attach or detach on one thread while another logs
    // through it (the uploader's client is initialised for every pass on the
    // upload thread while Stop cuts its connections from the core's).
    mutable std::mutex m_mutex;
    std::atomic<bool> m_notAttached;
    mutable std::atomic<bool> m_bound{false};
    mutable log4cplus::Logger m_logger;
    CObject* m_owner;
};

}  // namespace ulmarsh
