/*
 * Converts text between two encodings through one iconv descriptor, opened by the constructor and
 * closed by the destructor. Both Convert overloads pass raw bytes to ConvertBytes, which runs
 * iconv in passes over a fixed buffer and gathers the output. The overload returning wide text
 * then repacks those bytes as characters.
 */
#include "common/IconvHelper.h"

#include <cerrno>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "common/log_heard.h"

// Both Convert overloads treat wchar_t memory as four-byte units, so another width would break
// their size arithmetic.
static_assert(sizeof(wchar_t) == 4, "wide text must hold 32-bit code points");

namespace {
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
const size_t kPassBytes = 1024;

log4cplus::Logger Log()
{
    return log4cplus::Logger::getRoot();
}
}  // namespace

// The root's debug line, streamed only when somebody receives it.
#define ICONV_DEBUG(stream)                                                               \
    do {                                                                                  \
        const log4cplus::Logger logger = Log();                                           \
        if (IsHeard(logger, log4cplus::DEBUG_LOG_LEVEL)) LOG4CPLUS_DEBUG(logger, stream); \
    } while (false)

CIconvHelper::CIconvHelper(const char* from, const char* to)
{
    // A missing encoding name is one iconv does not know: no descriptor.
    ICONV_DEBUG("construct CIconvHelper for converting from " << (from ? from : "") << " to " << (to ? to : ""));
    // iconv_open takes the target encoding first, the reverse of this constructor's order.
    m_descriptor = from && to ? iconv_open(to, from) : kNoDescriptor;
    ICONV_DEBUG("iconv_open retval = " << static_cast<const void*>(m_descriptor));
}

CIconvHelper::~CIconvHelper()
{
    ICONV_DEBUG("destruct CIconvHelper");
    if (m_descriptor != kNoDescriptor) iconv_close(m_descriptor);
}

std::string CIconvHelper::Convert(const std::wstring& text)
{
    return ConvertBytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::wstring CIconvHelper::Convert(const std::string& text)
{
    const std::string bytes = ConvertBytes(text.data(), text.size());
    std::wstring result;
    // Four bytes make one character: "abc" arrives as 12 bytes and gives length 3.
    result.resize(bytes.size() / sizeof(wchar_t));
    bytes.copy(reinterpret_cast<char*>(&result[0]), result.size() * sizeof(wchar_t));
    return result;
}

std::string CIconvHelper::ConvertBytes(const char* data, size_t length)
{
    std::string result;
    char* in = const_cast<char*>(data);  // iconv does not write its input
    size_t inLeft = length;
    size_t retval = static_cast<size_t>(-1);
    if (m_descriptor != kNoDescriptor) {
        do {
            char buffer[kPassBytes];
            char* out = buffer;
            size_t outLeft = sizeof(buffer);
            // iconv moves in and inLeft past what it consumed, so the next pass resumes there. 300
            // ASCII characters going to UCS-4LE need 1200 bytes: the first pass fills the buffer
            // with 256 characters, the second writes the other 44.
            retval = iconv(m_descriptor, &in, &inLeft, &out, &outLeft);
            // E2BIG only means the buffer is full. errno is read before the log statement, which
            // could change it.
            const bool full = retval == static_cast<size_t>(-1) && errno == E2BIG;
            ICONV_DEBUG("iconv retval = " << static_cast<long>(retval));
            if (retval == static_cast<size_t>(-1) && !full) break;
            result.append(buffer, out - buffer);
        } while (inLeft > 0);
    }
    ICONV_DEBUG("iconv retval = " << static_cast<long>(retval));
    // Sizes only: the texts may hold card data, which never goes to a log.
    ICONV_DEBUG(length << " bytes -> " << result.size() << " bytes");
    return result;
}
