// The calling thread in a locale of its own, as a host or the diagnostic tool
// would set it for the process, without touching the process's locale that
// other tests' threads use. And a text of the C library as it comes in the
// tool's locale.
#pragma once

#include <locale.h>

namespace test_support {

// The tool's locale, and a host's Windows-1251 one.
extern const char kToolLocale[];
extern const char kHostLocale[];

// EACCES's text in the tool's locale (KOI8-R bytes), and in UTF-8.
extern const char kKoi8rAccessDenied[];
extern const char kAccessDenied[];

// The kit's -401 message as it reads, in UTF-8.
extern const char kNullInterfaceRussian[];

// The calling thread uses the locale name (every category) while this lives.
class CThreadLocale
{
public:
    explicit CThreadLocale(const char* name);
    ~CThreadLocale();
    CThreadLocale(const CThreadLocale&) = delete;
    CThreadLocale& operator=(const CThreadLocale&) = delete;

    // Whether the system has the locale; the thread keeps its own otherwise.
    bool Made() const { return m_locale != nullptr; }

private:
    locale_t m_locale;
    locale_t m_previous = nullptr;
};

}  // namespace test_support
