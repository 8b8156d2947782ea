#include "SoapTestSupport.h"

#include "SoapLog.h"

#include <cstdarg>
#include <mutex>

namespace qor_test {

namespace {

std::mutex debug_mutex;
std::vector<DebugLine> debug_lines;

}  // namespace

std::vector<DebugLine> DebugLines()
{
    std::lock_guard<std::mutex> lock(debug_mutex);
    return debug_lines;
}

void ClearDebugLines()
{
    std::lock_guard<std::mutex> lock(debug_mutex);
    debug_lines.clear();
}

}  // namespace qor_test

// The tests' sink: keeps every line, so that tests can see where the
// generated code's debug output goes.
void SoapLogPrintf(const SoapLogTarget* target, const char* format, ...)
{
    char text[1024] = "";
    if (format) {
        va_list values;
        va_start(values, format);
        vsnprintf(text, sizeof text, format, values);
        va_end(values);
    }
    std::lock_guard<std::mutex> lock(qor_test::debug_mutex);
    qor_test::debug_lines.push_back({target->channel, target->soap, text});
}
