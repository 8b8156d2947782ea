// The interface boundary of hand-written SaveToXml, LoadFromXml and Validate:
// what the body throws becomes -1, logged once.
#pragma once

#include <log4cplus/logger.h>

#include <exception>

#include "exception.h"
#include "log_levels.h"
#include "log_message.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

namespace detail {

inline void LogAtBoundary(const log4cplus::Logger& logger, const char* what, const char* reason) {
    CLogMessage(logger, LOG_ERR, __FILE__, __LINE__).Write("%s: %s", what != nullptr ? what : "", reason);
}

}  // namespace detail

// body's result; -1 when it throws, with what (the caller's text) and the
// exception's text logged once at ERR on logger. Nothing escapes.
template <class Body>
int AtBoundary(const log4cplus::Logger& logger, const char* what, Body&& body) noexcept {
    try {
        return body();
    } catch (const CException& e) {
        detail::LogAtBoundary(logger, what, e.GetText().c_str());
    } catch (const std::exception& e) {
        detail::LogAtBoundary(logger, what, e.what());
    } catch (...) {
        detail::LogAtBoundary(logger, what, "unknown exception");
    }
    return -1;
}

// The same for a body that walks node: body(CXmlNavigator&) moves the cursor
// only through the navigator, which brings it back to where it started when
// the body returns or throws. -1 (logged) for a NULL node.
template <class Body>
int AtXmlBoundary(const log4cplus::Logger& logger, IXml* node, const char* what, Body&& body) noexcept {
    if (node == nullptr) {
        detail::LogAtBoundary(logger, what, "no XML document");
        return -1;
    }
    return AtBoundary(logger, what, [&]() {
        CXmlNavigator navigator(node);
        return body(navigator);
    });
}

}  // namespace ulmarsh
