// Log statements of objects that derive from CLogClient (through CObjectEx or
// directly): each takes the object's logger, the level and the source
// position, and formats printf-style.
#pragma once

#include "func_trace.h"
#include "log_client.h"
#include "log_levels.h"
#include "log_message.h"

// The object's logger is fetched only when some logger may hear the line:
// a line nobody hears binds no logger and builds no path.
#define QOR_LOG(level, ...)                                                                          \
    do {                                                                                             \
        const int qorLogLevel = (level);                                                             \
        if (::ulmarsh::MayBeHeard(qorLogLevel))                                                      \
            ::ulmarsh::CLogMessage(GetLogger(), qorLogLevel, __FILE__, __LINE__).Write(__VA_ARGS__); \
    } while (false)
#define QOR_LOG_DUMP(...) QOR_LOG(::ulmarsh::LOG_DUMP, __VA_ARGS__)
#define QOR_LOG_DBG(...) QOR_LOG(::ulmarsh::LOG_DBG, __VA_ARGS__)
#define QOR_LOG_INF(...) QOR_LOG(::ulmarsh::LOG_INF, __VA_ARGS__)
#define QOR_LOG_WAR(...) QOR_LOG(::ulmarsh::LOG_WAR, __VA_ARGS__)
#define QOR_LOG_ERR(...) QOR_LOG(::ulmarsh::LOG_ERR, __VA_ARGS__)
// Logs at ASSERT only when cond is false; cond is evaluated either way.
#define QOR_LOG_ASSERT(cond, ...)                                                                              \
    do {                                                                                                       \
        const bool qorLogOk = (cond);                                                                          \
        if (!qorLogOk && ::ulmarsh::MayBeHeard(::ulmarsh::LOG_ASSERT))                                         \
            ::ulmarsh::CLogMessage(GetLogger(), ::ulmarsh::LOG_ASSERT, __FILE__, __LINE__).Write(__VA_ARGS__); \
    } while (false)

// Declares the trace of the enclosing scope under the name trace (arrows: the
// "---->" and "<----" marks); the object's logger is fetched only when some
// logger may hear a trace line.
#define QOR_SCOPE_TRACE(trace, arrows)                                                                        \
    ::ulmarsh::CFuncTrace trace(                                                                              \
        ::ulmarsh::CFuncTrace::MayBeHeard() ? std::optional<::log4cplus::Logger>(GetLogger()) : std::nullopt, \
        __FILE__, __LINE__, (arrows))

// Traces the enclosing scope under the name trace: "----> call" now and the
// exit line with status and time when the scope ends.
#define QOR_TRACE(trace, ...)     \
    QOR_SCOPE_TRACE(trace, true); \
    trace.Enter(__VA_ARGS__)
