// Where the tests leave what they logged, for scripts/scan-secrets.sh: every
// line a log capture saw, and the log files and archives of temporary
// directories, kept under QOR_TEST_LOG_DIR after the directories go.
#pragma once

#include <string>

namespace test_support {

// Appends one captured log line to this process's file in QOR_TEST_LOG_DIR.
void KeepLogLine(int level, const std::string& logger, const std::string& text);

// Copies what scripts/scan-secrets.sh reads (log files, archives, whole or
// half-written, and any file in a "log" folder) found under directory into
// QOR_TEST_LOG_DIR, beside the directory's own name; empty files are not
// kept.
void KeepLogFiles(const std::string& directory);

}  // namespace test_support
