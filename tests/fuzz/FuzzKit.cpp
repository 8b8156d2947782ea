#include "FuzzKit.h"

#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include "common/log_heard.h"
#include "test_paths.h"

namespace fuzz {

void QuietLog()
{
    static const bool opened = [] {
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        root.setLogLevel(log4cplus::ALL_LOG_LEVEL);
        root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender()));
        LogConfigurationChanged();
        return true;
    }();
    (void)opened;
}

test_support::CFrameworkHost& Kit()
{
    QuietLog();
    // Left alive at exit: the modules' objects may outlive an orderly unload.
    static test_support::CFrameworkHost* const host = new test_support::CFrameworkHost(FRAMEWORK_LIBRARY, FUZZ_CONFIG);
    // Its profile's directories and settings go all the same, as its
    // destructor's would.
    static const struct CProfileRemoval
    {
        ~CProfileRemoval() { host->RemoveFiles(); }
    } removal;
    return *host;
}

}  // namespace fuzz
