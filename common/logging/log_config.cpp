#include "common/logging/log_config.h"

#include <log4cplus/configurator.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/factory.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/date_time_text.h"
#include "common/dynamic_library.h"
#include "common/file_owner.h"
#include "common/foreign_entry.h"
#include "common/judged_settings.h"
#include "common/kit_entry.h"
#include "common/kit_entry_walk.h"
#include "common/log_heard.h"
#include "common/logging/file_appenders.h"
#include "common/logging/log_file_lines.h"
#include "common/logging/log_periods.h"
#include "common/logging/pattern_layout.h"
#include "common/logging/walked_log_directory.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/system_text.h"
#include "common/user_name.h"
#include "common/wall_clock.h"

namespace {

using log4cplus::helpers::Properties;

// As the kit has always configured log4cplus: the properties' own values
// before the environment's.
const unsigned kFlags = log4cplus::PropertyConfigurator::fShadowEnvironment;

// The layout of the kit's default day log, as its example settings have it.
const char kDayLogLayout[] = "%D{%Y-%m-%d %H:%M:%S.%q} %-5p %c %m%n";

// Makes the appender at key (its "log4cplus.appender.<name>") the kit's
// default day log, dayLog its FilenamePattern.
void SetDayLogAppender(Properties& settings, const std::string& key, const std::string& dayLog)
{
    settings.setProperty(key, "log4cplus::TimeBasedRollingFileAppender");
    settings.setProperty(key + ".FilenamePattern", dayLog);
    settings.setProperty(key + ".MaxHistory", "3650");
    settings.setProperty(key + ".layout", "log4cplus::PatternLayout");
    settings.setProperty(key + ".layout.ConversionPattern", kDayLogLayout);
}

// Puts source's default day log in place of each appender whose class
// log4cplus cannot make (settings below "log4cplus.", filled in appenders),
// saying so; without a day log the appender is only said to be left out.
void ReplaceUnmadeAppenders(Properties& settings, const Properties& appenders, const LogSettingsSource& source)
{
    for (const log4cplus::tstring& name : appenders.propertyNames()) {
        if (name.find('.') != log4cplus::tstring::npos) continue;
        const std::string appenderClass = appenders.getProperty(name);
        if (log4cplus::spi::getAppenderFactoryRegistry().exists(appenderClass)) continue;
        const std::string key = "log4cplus.appender." + name;
        for (const log4cplus::tstring& setting : settings.getPropertySubset(key + ".").propertyNames())
            settings.removeProperty(key + "." + setting);
        std::string instead = "appender пропущен";
        if (source.dayLog.empty()) {
            settings.setProperty(key, "log4cplus::NullAppender");
        } else {
            SetDayLogAppender(settings, key, source.dayLog);
            instead = "вместо него пишется журнал по умолчанию";
        }
        SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, "Настройки журнала " + PrintableName(source.file) + ": appender " +
                                                       PrintableName(name) + " не создан (неизвестный класс " +
                                                       PrintableName(appenderClass) + "), " + instead);
    }
}

// The first file an appender of fileClass opens at now (seconds), in its
// directory, and whether it empties it, as the appender has them.
std::string FirstFileOf(const FileAppenderClass& fileClass, const Properties& settings, int64_t now, bool* truncate)
{
    bool append = fileClass.appendByDefault;
    settings.getBool(append, "Append");
    *truncate = !append;
    const std::string file = settings.getProperty("File");
    if (!fileClass.namesByDate || !file.empty()) return GetFileName(file.c_str());
    Period period = Period::Monthly;
    const std::string format = GetFileName(TimeFormatOf(settings.getProperty(fileClass.naming), &period).c_str());
    return FormattedTime(format, now);
}

// Why the settings of the appender called name (those below
// "appender.<name>.", fileClass its class or nullptr when it is no file
// appender) cannot work as configured, "" when they can; *file is then the
// name the line about it names, a file named by date as the appender opens
// it at now. Looks at the settings alone.
std::string SettingsProblem(const FileAppenderClass* fileClass, const std::string& name, const Properties& settings,
                            int64_t now, std::string* file)
{
    std::string lockFile;
    const bool locked = LockFileOf(settings, &lockFile);
    *file = settings.getProperty("File");
    if (fileClass == nullptr) {
        // Log4cplus would open the lock file by name.
        if (!locked) return "";
        *file = lockFile.empty() ? name : lockFile;
        return "UseLockFile задан у appender'а, который не пишет в файл";
    }
    const std::string naming = settings.getProperty(fileClass->naming);
    if (naming.empty()) {
        *file = name;
        return std::string("не задан ") + fileClass->naming;
    }
    if (fileClass->namesByDate) {
        // A date there would make a directory of its own each period: not
        // one that can be walked now.
        if (DirectoryOf(naming).find('%') != std::string::npos) {
            *file = naming;
            return "в имени директории есть подстановка";
        }
        if (!file->empty() && DirectoryOf(*file) != DirectoryOf(naming))
            return "File и FilenamePattern в разных директориях";
        // Named as the appender would open it now, never by its pattern.
        bool truncate = false;
        if (file->empty()) *file = DirectoryOf(naming) + "/" + FirstFileOf(*fileClass, settings, now, &truncate);
    }
    if (locked && lockFile.empty()) return "UseLockFile задан без LockFile и File";
    return "";
}

// path with the '/' a directory's path ends in.
std::string WithSlash(const std::string& path)
{
    return path.empty() || path.back() == '/' ? path : path + "/";
}

bool IsBelow(const std::string& directory, const std::string& top)
{
    return WithSlash(directory).compare(0, top.size(), top) == 0;
}

const char kUserLogProperty[] = "UserLogPath";

// path without the '/' it ends in.
std::string WithoutSlash(const std::string& path)
{
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

// Where directory lies, as source knows the profile: the appenders change
// nothing they find in a terminal's tree (below source's terminals, in a
// partner's directory, named by its number) whose lock this process does not
// hold; in the one it holds, their lines name its repair; and the user's
// own log directory its own.
LogPlace PlaceOf(const std::string& directory, const LogSettingsSource& source)
{
    LogPlace place;
    place.userLog = !source.userLog.empty() && WithoutSlash(directory) == WithoutSlash(source.userLog);
    const std::string terminals = WithSlash(source.terminals);
    if (terminals.empty() || !IsBelow(directory, terminals)) return place;
    const std::string below = WithSlash(directory).substr(terminals.size());
    const std::string partner = below.substr(0, below.find('/'));
    if (partner.empty() || partner.find_first_not_of("0123456789") != std::string::npos) return place;
    const std::string locked = WithSlash(source.lockedTerminal);
    if (locked.empty() || !IsBelow(directory, locked))
        place.repairs = LogRepairs::Held;
    else
        place.terminal = WithoutSlash(locked);
    return place;
}

// What ReachAppenderFiles came to.
struct Reached
{
    std::unique_ptr<ReachedAppenderFiles> files;  // for the appender to take over; null when refused
    std::string problem;                          // why not, when refused
    std::string file;                             // the file the line about it names, when not the appender's
    std::string openToOthers;  // the owner and mode of its directory, refused because others may write it
    std::string closing;       // then the advice that closes it
    bool heldBack = false;     // its first file could be taken only by a change held back there
};

// Walks to the directory of an appender of fileClass and to its lock file,
// making what is missing, and holds them, for the appender to take over;
// where repairs are held back (PlaceOf), looks at its first file at now too.
// Refused here, the appender is left out, falls back, or writes to
// standard error, before log4cplus makes anything of it.
Reached ReachAppenderFiles(const FileAppenderClass& fileClass, const Properties& settings,
                           const LogSettingsSource& source, int64_t now)
{
    Reached reached;
    auto files = std::make_unique<ReachedAppenderFiles>();
    const std::string directory = DirectoryOf(settings.getProperty(fileClass.naming));
    if (!files->directory.Open(directory, kLogDirectoryMode, &reached.problem, PlaceOf(directory, source))) {
        reached.openToOthers = files->directory.OpenToOthers();
        reached.closing = files->directory.Closing();
        return reached;
    }
    std::string lockFile;
    if (LockFileOf(settings, &lockFile)) {
        files->lockFd =
            OpenLockFile(lockFile, &files->lockDirectory, &reached.problem, PlaceOf(DirectoryOf(lockFile), source));
        if (files->lockFd < 0) {
            reached.file = lockFile;
            return reached;
        }
    }
    if (files->directory.Repairs() == LogRepairs::Held) {
        bool truncate = false;
        const int fd = files->directory.OpenFile(FirstFileOf(fileClass, settings, now, &truncate), EntryName::LogFile,
                                                 truncate, &reached.problem);
        if (fd < 0 && errno == EBUSY) {
            reached.heldBack = true;
            return reached;
        }
        if (fd >= 0) close(fd);
        reached.problem.clear();
    }
    reached.files = std::move(files);
    return reached;
}

// Whether a value of settings names the user's own log directory.
bool NamesUserLog(const Properties& settings)
{
    const std::string named = std::string("${") + kUserLogProperty + "}";
    for (const log4cplus::tstring& name : settings.propertyNames())
        if (settings.getProperty(name).find(named) != std::string::npos) return true;
    return false;
}

// Why the user's own log directory cannot take the user's lines, "" when
// it can. Root makes its own (the profile's "log" above it 0755); any other
// user's is root's to make: the kit cannot write the profile's "log".
std::string UserLogProblem(const std::string& userLog)
{
    const std::string directory = WithoutSlash(userLog);
    std::string problem;
    int fd = -1;
    if (geteuid() == 0) {
        fd = MakeOwnDirectory(DirectoryOf(directory), 0755, &problem);
        if (fd >= 0) {
            close(fd);
            fd = MakeOwnDirectory(directory, 0700, &problem);
        }
    } else {
        fd = OpenOwnDirectory(directory, &problem);
    }
    if (fd < 0) return problem;
    KitEntry held;
    const bool read = JudgeHeldEntry(fd, EntryName::TreeDirectory, &held);
    const std::string why = read ? "" : ErrnoText(errno);
    close(fd);
    if (!read) return PrintableName(directory) + " недоступна (" + why + ")";
    // Others may read the lines, never write among them.
    if (held.IsAnotherUsers() || (held.st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return PrintableName(directory) + " " + EntryProblem(held.st, S_IFDIR);
    return "";
}

// Whether the profile's "log", which holds the user's own log directory
// userLog, is an older kit's shared one: others may write it.
bool InSharedLogOfOlderLayout(const std::string& userLog)
{
    std::string problem;
    const int fd = OpenOwnDirectory(DirectoryOf(WithoutSlash(userLog)), &problem);
    if (fd < 0) return false;
    KitEntry held;
    const bool read = JudgeHeldEntry(fd, EntryName::TreeDirectory, &held);
    close(fd);
    return read && (held.st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The advice of a line about the user's own log directory userLog in an
// older kit's shared "log": the site's move first, then the command that
// makes this user's directory alone.
std::string OlderLayoutAdvice(const std::string& userLog)
{
    return std::string(kOlderKitLayout) +
           "; чтобы исправить директорию журналов пользователя, выполните: " + RepairRunForUserLog(userLog);
}

// Sets UserLogPath in settings when they name it: source's userLog when it
// can take the user's lines; otherwise the fallback, with the line saying
// so (on a site an older kit left, naming the move). True when the
// appenders in userLog are to write to standard error.
bool SetUserLog(Properties& settings, const LogSettingsSource& source)
{
    if (source.userLog.empty() || !NamesUserLog(settings)) return false;
    const std::string problem = UserLogProblem(source.userLog);
    settings.setProperty(kUserLogProperty,
                         problem.empty() || source.userLogFallback.empty() ? source.userLog : source.userLogFallback);
    if (problem.empty()) return false;
    const std::string user = EffectiveUserName();
    const std::string instead =
        source.userLogFallback.empty() ? "в стандартный поток ошибок" : "в " + PrintableName(source.userLogFallback);
    const std::string advice = InSharedLogOfOlderLayout(source.userLog)
                                   ? OlderLayoutAdvice(source.userLog)
                                   : AdviceToRun(RepairRunForUserLog(source.userLog));
    SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, "Директория журналов пользователя " + user + " не используется: " +
                                                   problem + "; журнал пишется " + instead + "; " + advice);
    return source.userLogFallback.empty();
}

// advice after a line's words, or nothing when there is none: a line's
// command ends it.
std::string AfterLine(const std::string& advice)
{
    return advice.empty() ? advice : "; " + advice;
}

// Takes the appender called key (its settings own, of fileClass) out of a
// directory others may write (openToOthers that directory's owner and
// mode, closing the advice that closes it) to where the user's own log
// directory's appenders go while it is missing: source's fallback, or, with
// none, standard error (*toStandardError then true), with a WAR line saying
// why, where the lines go, and then what puts it right. Why the appender is
// left out, "" when it falls back: where the fallback is refused as well,
// the WAR line says why and what puts the first right, and the reason
// returned why the fallback is refused, with its own command, if any;
// *file names the file the line about it names.
std::string FallBack(Properties& settings, const std::string& key, const FileAppenderClass& fileClass, Properties own,
                     const LogSettingsSource& source, const std::string& openToOthers, const std::string& closing,
                     int64_t now, std::string* file, bool* toStandardError,
                     std::unique_ptr<ReachedAppenderFiles>* files)
{
    const std::string named = PrintableName(*file);
    const std::string directory = DirectoryOf(own.getProperty(fileClass.naming));
    std::string why = OpenToOthersCause(directory, openToOthers);
    std::string advice = closing;
    // The profile's shared "log" of an earlier layout: closed, it would
    // shut out every other user's lines, so each user's go below it.
    if (!source.userLog.empty() && directory == DirectoryOf(WithoutSlash(source.userLog))) {
        why += "; укажите в настройках журнала ${UserLogPath}";
        advice = OlderLayoutAdvice(source.userLog);
    }
    if (source.userLogFallback.empty()) {
        *toStandardError = true;
        SayAboutLogFile(log4cplus::WARN_LOG_LEVEL,
                        LogFileRefusal(named, why) + "; строки пишутся в стандартный поток ошибок" + AfterLine(advice));
        return "";
    }
    for (const char* setting : {"File", fileClass.naming}) {
        const std::string value = own.getProperty(setting);
        if (value.empty()) continue;
        own.setProperty(setting, source.userLogFallback + GetFileName(value.c_str()));
        settings.setProperty(key + "." + setting, own.getProperty(setting));
    }
    Reached reached = ReachAppenderFiles(fileClass, own, source, now);
    if (!reached.files) {
        // Each line gives one command, last: the directory others may
        // write is said with its own, then why the fallback is refused too,
        // with the fallback's, if any.
        SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, LogFileRefusal(named, why) + AfterLine(advice));
        if (!reached.file.empty()) *file = reached.file;
        const std::string there =
            reached.openToOthers.empty()
                ? reached.problem
                : OpenToOthersCause(DirectoryOf(own.getProperty(fileClass.naming)), reached.openToOthers) + "; " +
                      reached.closing;
        return "в " + PrintableName(source.userLogFallback) + " тоже нельзя: " + there;
    }
    *files = std::move(reached.files);
    SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, LogFileRefusal(named, why) + "; строки пишутся в " +
                                                   PrintableName(source.userLogFallback) + AfterLine(advice));
    return "";
}

// The threshold an appender's own settings give it: every level when none.
log4cplus::LogLevel ThresholdOf(const Properties& own)
{
    const std::string threshold = own.getProperty("Threshold");
    return threshold.empty() ? log4cplus::NOT_SET_LOG_LEVEL : log4cplus::getLogLevelManager().fromString(threshold);
}

// Log4cplus closes what is still configured from its own static
// destructors, after its per-thread data is gone, and a file appender that
// rolls over as it closes then crashes the process as it ends. Its
// Initializer would close them in time, but once its count of holders falls
// to nothing log4cplus cannot be initialised again (a new Initializer ends
// the process), and log4cplus stays loaded when the module that held one is
// unloaded: a host that unloads and loads the kit again would die. So
// log4cplus is initialised once, and its appenders are closed by this exit
// handler, registered after log4cplus's statics and so run before they go.
extern "C" void CloseLogAppendersAtExit()
{
    log4cplus::Logger::shutdown();
}

// The handler is this module's code: the module stays loaded to the end,
// as it does anyway for the kit's appenders (RegisterOwnFileAppenders).
bool CloseAppendersAtExit()
{
    // Where it lies names the module that holds the handler.
    static const int inThisModule = 0;
    log4cplus::initialize();
    return KeepModuleLoaded(&inThisModule) && std::atexit(&CloseLogAppendersAtExit) == 0;
}

}  // namespace

log4cplus::helpers::Properties ReadLogSettings(const LogSettingsSource& source)
{
    std::string text;
    std::string line;
    const SettingsFound found = ReadSettingsText(source.file, EntryName::SharedSettings, &text, &line);
    if (found == SettingsFound::Opened || found == SettingsFound::Missing) {
        std::istringstream stream(text);
        return Properties(stream);
    }
    Properties defaults;
    std::string instead = "журнал не пишется";
    if (!source.dayLog.empty()) {
        defaults.setProperty("log4cplus.rootLogger", "INFO, DAY");
        SetDayLogAppender(defaults, "log4cplus.appender.DAY", source.dayLog);
        instead = "пишется журнал по умолчанию";
    }
    // The line's command, if any, ends it.
    SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, "Настройки журнала не прочитаны, " + instead + ": " + line);
    return defaults;
}

void ApplyLogSettings(const log4cplus::helpers::Properties& properties, const LogSettingsSource& source)
{
    static const bool closedAtExit = CloseAppendersAtExit();
    static_cast<void>(closedAtExit);
    Properties settings(properties);
    settings.setProperty("Day", LocalDateTime14Now().substr(2, 6));
    settings.setProperty("User", EffectiveUserName());
    std::string registering;
    const bool registered = RegisterOwnFileAppenders(&registering);
    // The appenders as log4cplus reads them: values filled, below
    // "log4cplus.". Each is checked there and then refused, or made the
    // kit's own, in the settings log4cplus is given.
    const auto appendersOf = [&settings] {
        return log4cplus::PropertyConfigurator(settings, log4cplus::Logger::getDefaultHierarchy(), kFlags)
            .getProperties()
            .getPropertySubset("appender.");
    };
    ReplaceUnmadeAppenders(settings, appendersOf(), source);
    const bool userLogToStandardError = SetUserLog(settings, source);
    const Properties appenders = appendersOf();
    std::vector<std::string> handedOver;
    // One reading of the clock: a line names the file its appender opens.
    const int64_t now = wall_clock::NowSeconds();
    for (const log4cplus::tstring& name : appenders.propertyNames()) {
        if (name.find('.') != log4cplus::tstring::npos) continue;  // a setting of an appender, not an appender
        const FileAppenderClass* const fileClass = FindFileAppenderClass(appenders.getProperty(name));
        const Properties own = appenders.getPropertySubset(name + ".");
        std::string file;
        std::string problem = SettingsProblem(fileClass, name, own, now, &file);
        // In place of the user's own log directory root has not made.
        const bool forUserLog = problem.empty() && fileClass != nullptr && userLogToStandardError &&
                                DirectoryOf(own.getProperty(fileClass->naming)) == WithoutSlash(source.userLog);
        bool toStandardError = forUserLog;
        std::string openToOthers;
        std::string closing;
        std::unique_ptr<ReachedAppenderFiles> files;
        if (problem.empty() && fileClass != nullptr && !toStandardError && !registered) problem = registering;
        if (problem.empty() && fileClass != nullptr && !toStandardError) {
            Reached reached = ReachAppenderFiles(*fileClass, own, source, now);
            problem = reached.problem;
            openToOthers = reached.openToOthers;
            closing = reached.closing;
            if (!reached.file.empty()) file = reached.file;
            files = std::move(reached.files);
            if (reached.heldBack) {
                toStandardError = true;
                SayAboutLogFile(log4cplus::WARN_LOG_LEVEL, LogFileRefusal(PrintableName(file), problem) +
                                                               "; строки пишутся в стандартный поток ошибок");
                problem.clear();
            }
        }
        const std::string key = "log4cplus.appender." + name;
        // Only what this set-up hands over is taken over.
        settings.removeProperty(key + "." + kReachedFilesSetting);
        if (!openToOthers.empty())
            problem = FallBack(settings, key, *fileClass, own, source, openToOthers, closing, now, &file,
                               &toStandardError, &files);
        if (toStandardError) {
            // Nothing is made where the user may not make it. In place of
            // the user's own log directory, which root has not made yet,
            // the console takes warnings and errors alone: the program's
            // whole log there would bury the line that says what makes it,
            // and the start's refusal.
            settings.setProperty(key, "log4cplus::ConsoleAppender");
            settings.setProperty(key + ".logToStdErr", "true");
            settings.removeProperty(key + ".UseLockFile");
            if (forUserLog && ThresholdOf(own) < log4cplus::WARN_LOG_LEVEL)
                settings.setProperty(key + ".Threshold",
                                     log4cplus::getLogLevelManager().toString(log4cplus::WARN_LOG_LEVEL));
        } else if (!problem.empty()) {
            // A null appender takes its place, with no lock file for
            // log4cplus's base to open by name, and why is said once the
            // root logger has its appenders.
            settings.setProperty(key, "log4cplus::NullAppender");
            settings.removeProperty(key + ".UseLockFile");
            SayAboutLogFile(log4cplus::ERROR_LOG_LEVEL, LogFileRefusal(PrintableName(file), problem));
        } else if (fileClass != nullptr) {
            settings.setProperty(key, ThisModulesName(fileClass->ownName));
            if (files) {
                handedOver.push_back(HandOverAppenderFiles(std::move(files)));
                settings.setProperty(key + "." + kReachedFilesSetting, handedOver.back());
            }
        }
        // Its dates written in 64 bits (pattern_layout.h).
        if (registered && own.getProperty("layout") == "log4cplus::PatternLayout")
            settings.setProperty(key + ".layout", ThisModulesName(kOwnPatternLayout));
    }
    log4cplus::PropertyConfigurator(settings, log4cplus::Logger::getDefaultHierarchy(), kFlags).configure();
    DropAppenderFiles(handedOver);
    LogConfigurationChanged();
    SayKeptOnRootLogger();
}
