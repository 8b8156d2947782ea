/*
 * Routes SOAP debug text and traffic to the writer registered for each gSOAP context. A sink takes
 * the registry's mutex, finds the writer by the target's context, builds the text and calls the
 * writer while still holding the mutex. The registry keeps plain pointers, so a writer must stay
 * alive until its context is unregistered.
 */
#include "soap_log.h"

#include "common/linux/Mutex.h"
#include "common/linux/ScopedLock.h"
#include "soap_traffic_masker.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct Registry
{
    CMutex mutex;  // recursive: a writer may log SOAP output itself
    std::map<struct soap*, ISoapLogWriter*> writers;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Hands text to the context's writer; the caller holds the mutex.
void Deliver(ISoapLogWriter* writer, const SoapLogTarget* target, std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    writer->Write(target->channel, text.c_str());
}

// Takes no lock itself: the caller must hold the mutex, both for the lookup and for as long as it
// uses the returned pointer.
ISoapLogWriter* WriterOf(const SoapLogTarget* target)
{
    if (target == nullptr) return nullptr;
    Registry& registry = TheRegistry();
    const auto found = registry.writers.find(target->soap);
    return found == registry.writers.end() ? nullptr : found->second;
}

}  // namespace

void RegisterSoapLogWriter(struct soap* context, ISoapLogWriter* writer)
{
    Registry& registry = TheRegistry();
    CScopedLock lock(&registry.mutex);
    registry.writers.emplace(context, writer);
}

void UnregisterSoapLogWriter(struct soap* context)
{
    Registry& registry = TheRegistry();
    CScopedLock lock(&registry.mutex);
    registry.writers.erase(context);
}

void SoapLogPrintf(const SoapLogTarget* target, const char* format, ...)
{
    CScopedLock lock(&TheRegistry().mutex);
    ISoapLogWriter* writer = WriterOf(target);
    if (writer == nullptr) return;
    std::string text;
    if (format != nullptr) {
        va_list values;
        va_start(values, format);
        // Measuring consumes an argument list, so it runs on a copy and leaves values intact for
        // the second pass.
        va_list measure;
        va_copy(measure, values);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            // One extra character for the terminating zero that vsnprintf writes, cut off again
            // afterwards: "%d" with 42 measures 2, formats into 3 and ends as 2.
            text.resize(static_cast<size_t>(length) + 1);
            std::vsnprintf(&text[0], text.size(), format, values);
            text.resize(static_cast<size_t>(length));
        }
        va_end(values);
    }
    Deliver(writer, target, std::move(text));
}

void SoapLogWrite(const SoapLogTarget* target, const char* bytes, size_t length)
{
    CScopedLock lock(&TheRegistry().mutex);
    if (ISoapLogWriter* writer = WriterOf(target))
        Deliver(writer, target, std::string(bytes ? bytes : "", bytes ? length : 0));
}

bool SoapLogHeard(struct soap* context)
{
    CScopedLock lock(&TheRegistry().mutex);
    // The lookup reads only the context, so the channel can stay empty.
    const SoapLogTarget target = {"", context};
    ISoapLogWriter* writer = WriterOf(&target);
    return writer != nullptr && writer->Heard();
}

void SoapLogHexDump(const SoapLogTarget* target, const void* bytes, size_t count)
{
    CScopedLock lock(&TheRegistry().mutex);
    ISoapLogWriter* writer = WriterOf(target);
    if (writer == nullptr) return;
    // The bytes cut out of the traffic, hidden as the traffic is.
    const std::string shown =
        bytes != nullptr ? loyalty::MaskTrafficFragment(static_cast<const char*>(bytes), count) : std::string();
    std::string text;
    for (const char byte : shown) {
        char digits[8];
        // Without the cast a signed char of 0xFF would widen to FFFFFFFF and be cut at seven
        // characters; with it each byte gives four, as in "0A  ".
        std::snprintf(digits, sizeof digits, "%2.2X  ", static_cast<unsigned char>(byte));
        text += digits;
    }
    Deliver(writer, target, std::move(text));
}
