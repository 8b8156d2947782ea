// Log statements of objects that derive from CLogClient (through CObjectEx or
// directly): each takes the object's logger, the level and the source
// position, and formats printf-style.
#pragma once

#include "func_trace.h"
#include "log_client.h"
#include "log_levels.h"
#include "log_message.h"

#define QOR_LOG(level, ...) ::ulmarsh::CLogMessage(GetLogger(), (level), __FILE__, __LINE__).Write(__VA_ARGS__)
#define QOR_LOG_DUMP(...) QOR_LOG(::ulmarsh::LOG_DUMP, __VA_ARGS__)
#define QOR_LOG_DBG(...) QOR_LOG(::ulmarsh::LOG_DBG, __VA_ARGS__)
#define QOR_LOG_INF(...) QOR_LOG(::ulmarsh::LOG_INF, __VA_ARGS__)
#define QOR_LOG_WAR(...) QOR_LOG(::ulmarsh::LOG_WAR, __VA_ARGS__)
#define QOR_LOG_ERR(...) QOR_LOG(::ulmarsh::LOG_ERR, __VA_ARGS__)
// Logs at ASSERT only when cond is false.
#define QOR_LOG_ASSERT(cond, ...) \
    ::ulmarsh::CLogMessage(GetLogger(), ::ulmarsh::LOG_ASSERT, __FILE__, __LINE__).WriteIf((cond), __VA_ARGS__)

// Traces the enclosing scope under the name trace: "----> call" now and the
// exit line with status and time when the scope ends.
#define QOR_TRACE(trace, ...)                                           \
    ::ulmarsh::CFuncTrace trace(GetLogger(), __FILE__, __LINE__, true); \
    trace.Enter(__VA_ARGS__)
