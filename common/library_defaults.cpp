#include "common/library_defaults.h"

#include <log4cplus/helpers/loglog.h>
#include <openssl/crypto.h>

void UseLibraryDefaults()
{
    // Once in each deliverable that compiles this in; the libraries keep
    // their first word for the process.
    static const bool used = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        log4cplus::helpers::LogLog& logLog = log4cplus::helpers::getLogLog();
        logLog.setQuietMode(false);
        logLog.setInternalDebugging(false);
        return true;
    }();
    static_cast<void>(used);
}
