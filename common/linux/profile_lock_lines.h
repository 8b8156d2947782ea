// The profile lock's log lines, all through the root logger. The ERR lines
// begin with the lock's fixed texts ("error on lock file : " and the like);
// what the kit adds to them, and its WAR lines, are Russian, as the kit's
// other lines are.
#pragma once

#include <string>

namespace profile_lock {

// Logs text at ERR and keeps it as this thread's last ERR line.
void LogError(const std::string& text);

// The last ERR line of this thread since ForgetLastError.
const std::string& LastError();
void ForgetLastError();

// "error on open lock file : <path>(<why>)".
void LogOpenRefused(const std::string& path, const std::string& why);

// LogOpenRefused's line for what stands at the lock file's path, or the
// turn's, that the kit cannot take, with the one repair of the terminal
// whose directory holds it after it ("…(<why>); чтобы исправить, выполните:
// …").
void LogUntaken(const std::string& path, const std::string& why);

// "error on lock file : <path>(<error>), <who holds it>".
void LogRefused(const std::string& path, int error, const std::string& holder);

// The WAR line of an entry of the lock's removed at path, and why.
void LogRemoved(const std::string& path, const std::string& why);

}  // namespace profile_lock
