#pragma once
// Records of the framework code that runs before or outside any object (the
// bootstrap, the environment file, compound documents): no object logger
// exists there, so they go to the log4cplus root logger.
#include "common/exception_boundary.h"
#include "log_levels.h"
#include "log_message.h"

#include <log4cplus/logger.h>

#include <exception>
#include <string>

// text: a std::string or a C text, logged as it is at level.
#define QOR_LOG_ROOT(level, text) \
    ::ulmarsh::CLogMessage(::log4cplus::Logger::getRoot(), (level), __FILE__, __LINE__).Log(::std::string(text).c_str())

namespace ulmarsh {

// The handlers of such code's boundary (AtExceptionBoundary): what it throws
// is logged at ERR, a standard exception's text or "UFO detected !" for
// anything else, and gives -1.
inline auto UfoLogged()
{
    return BoundaryHandlers{
        [](const std::exception& e) {
            QOR_LOG_ROOT(LOG_ERR, e.what());
            return -1;
        },
        []() {
            QOR_LOG_ROOT(LOG_ERR, "UFO detected !");
            return -1;
        },
    };
}

}  // namespace ulmarsh
