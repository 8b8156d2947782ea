// The interface boundary of hand-written SaveToXml and LoadFromXml: what the
// body throws becomes -1, logged once.
#pragma once

#include <log4cplus/logger.h>

#include <exception>

#include "common/exception_boundary.h"
#include "exception.h"
#include "log_levels.h"
#include "log_message.h"
#include "xml_interface.h"
#include "xml_navigator.h"

namespace ulmarsh {

// The logger a boundary writes to: the one given, or a log client's, fetched
// only when there is a line to write (an object's logger is bound at its
// first line, which most objects never write).
inline const log4cplus::Logger& BoundaryLogger(const log4cplus::Logger& logger)
{
    return logger;
}

template <class Client>
log4cplus::Logger BoundaryLogger(const Client& client)
{
    return client.GetLogger();
}

// body's result; -1 when it throws, logged once at ERR on logger (a logger,
// or an object with GetLogger): an exception's own text ("%s"; the
// framework's CException included), anything else as "неизвестная ошибка".
// Nothing escapes.
template <class Logger, class Body>
int AtBoundary(const Logger& logger, Body&& body) noexcept
{
    const auto failed = [&](const char* text) {
        CLogMessage(BoundaryLogger(logger), LOG_ERR, __FILE__, __LINE__).Write("%s", text);
        return -1;
    };
    const auto handlers = BoundaryHandlers{
        [&](const CException& e) { return failed(e.GetText().c_str()); },
        [&](const std::exception& e) { return failed(e.what()); },
        [&]() { return failed("неизвестная ошибка"); },
    };
    return AtExceptionBoundary<CException>(body, handlers);
}

// The same for a body that walks node: body(CXmlNavigator&) moves the cursor
// only through the navigator, which brings it back to where it started when
// the body returns or throws. A NULL node is a call through an empty
// interface pointer: -401's text, logged, and -1.
template <class Logger, class Body>
int AtXmlBoundary(const Logger& logger, IXml* node, Body&& body) noexcept
{
    return AtBoundary(logger, [&]() {
        if (node == nullptr) ThrowNullInterface();
        CXmlNavigator navigator(node);
        return body(navigator);
    });
}

}  // namespace ulmarsh
