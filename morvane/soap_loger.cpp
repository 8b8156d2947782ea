/*
 * Passes SOAP lines to the client's logger at debug level, with the channel as a prefix.
 */
#include "soap_loger.h"

#include "_log_client.h"

#include <string>

CSoapLoger::CSoapLoger(ulmarsh::ISysObject* node)
    : ulmarsh::CObjectEx(node), ulmarsh::CInterfaceImpl<ISoapLogWriter>(node)
{
}

bool CSoapLoger::Heard()
{
    return ulmarsh::IsHeard(GetLogger(), ulmarsh::LOG_DBG);
}

void CSoapLoger::Write(const char* channel, const char* text)
{
    log4cplus::Logger logger = GetLogger();
    if (!ulmarsh::IsHeard(logger, ulmarsh::LOG_DBG)) return;
    // A null channel or text counts as empty, since appending a null pointer to a string is
    // undefined.
    const std::string line = std::string("SOAP(") + (channel ? channel : "") + ") " + (text ? text : "");
    ulmarsh::CLogMessage(logger, ulmarsh::LOG_DBG, __FILE__, __LINE__).Log(line.c_str());
}
