// The interface boundary of hand-written SaveToXml and LoadFromXml: what the
// body throws becomes -1, logged once.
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

inline void LogAtBoundary(const log4cplus::Logger& logger, const char* text)
{
    CLogMessage(logger, LOG_ERR, __FILE__, __LINE__).Write("%s", text);
}

}  // namespace detail

// body's result; -1 when it throws, logged once at ERR on logger: an
// exception's own text ("%s"; the framework's CException included), anything
// else as "неизвестная ошибка". Nothing escapes.
template <class Body>
int AtBoundary(const log4cplus::Logger& logger, Body&& body) noexcept
{
    try {
        return body();
    } catch (const CException& e) {
        detail::LogAtBoundary(logger, e.GetText().c_str());
    } catch (const std::exception& e) {
        detail::LogAtBoundary(logger, e.what());
    } catch (...) {
        detail::LogAtBoundary(logger, "неизвестная ошибка");
    }
    return -1;
}

// The same for a body that walks node: body(CXmlNavigator&) moves the cursor
// only through the navigator, which brings it back to where it started when
// the body returns or throws. A NULL node is a call through an empty
// interface pointer: -401's text, logged, and -1.
template <class Body>
int AtXmlBoundary(const log4cplus::Logger& logger, IXml* node, Body&& body) noexcept
{
    return AtBoundary(logger, [&]() {
        if (node == nullptr) ThrowNullInterface();
        CXmlNavigator navigator(node);
        return body(navigator);
    });
}

}  // namespace ulmarsh
