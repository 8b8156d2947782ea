// ILog: where the TLS library wrapper's owner takes its log lines.
#pragma once

#include <string>

namespace sslpp {

// Levels: 0 error, 1 warning, 2 information, 3 debug; any other counts as a
// warning. file and function may be NULL.
class ILog
{
public:
    virtual void Log(int level, const std::string& message, const char* file, int line, const char* function) = 0;

protected:
    ~ILog() {}
};

}  // namespace sslpp
