#include "soap_loger.h"

#include "_log_client.h"

#include <string>

CSoapLoger::CSoapLoger(ulmarsh::ISysObject* node)
    : ulmarsh::CObjectEx(node), ulmarsh::CInterfaceImpl<ISoapLogWriter>(node)
{
}

void CSoapLoger::Write(const char* channel, const char* text)
{
    log4cplus::Logger logger = GetLogger();
    if (!logger.isEnabledFor(ulmarsh::LOG_DBG)) return;
    const std::string line = std::string("SOAP(") + (channel ? channel : "") + ") " + (text ? text : "");
    ulmarsh::CLogMessage(logger, ulmarsh::LOG_DBG, __FILE__, __LINE__).Log(line.c_str());
}
