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
// anything else, and gives -1; *logged (when given) is the text logged.
inline auto UfoLogged(std::string* logged = nullptr)
{
    const auto log = [logged](const char* text) {
        QOR_LOG_ROOT(LOG_ERR, text);
        if (logged != nullptr) *logged = text;
        return -1;
    };
    return BoundaryHandlers{
        [log](const std::exception& e) { return log(e.what()); },
        [log]() { return log("UFO detected !"); },
    };
}

}  // namespace ulmarsh
