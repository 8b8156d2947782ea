#pragma once
// Records of the framework code that runs before or outside any object (the
// bootstrap, the environment file, compound documents): no object logger
// exists there, so they go to the log4cplus root logger.
#include "log_levels.h"
#include "log_message.h"

#include <log4cplus/logger.h>

#include <string>

// text: a std::string or a C text, logged as it is at level.
#define QOR_LOG_ROOT(level, text) \
    ::ulmarsh::CLogMessage(::log4cplus::Logger::getRoot(), (level), __FILE__, __LINE__).Log(::std::string(text).c_str())
