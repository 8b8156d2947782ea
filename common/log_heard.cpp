#include "common/log_heard.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace {

// The configuration's generation is the level of a logger nobody logs to:
// log4cplus is the one library every module of the process shares, while
// each module holds its own copy of this file's data.
const char kGenerationLogger[] = "qor_log_configuration_generation";

__attribute__((noinline)) log4cplus::Logger* MakeGenerationLogger()
{
    // Never destroyed, as lines may be asked about until the process ends,
    // and no block of the heap: the module may be unloaded before.
    alignas(log4cplus::Logger) static unsigned char storage[sizeof(log4cplus::Logger)];
    return new (storage) log4cplus::Logger(log4cplus::Logger::getInstance(kGenerationLogger));
}

// Made apart from its first use: LowestHeard's question is asked a few
// hundred times an operation and stays a few instructions.
log4cplus::Logger& GenerationLogger()
{
    static log4cplus::Logger* const logger = MakeGenerationLogger();
    return *logger;
}

// This module's answer: the generation it holds for in the high half, the
// lowest heard level plus one in the low half; 0 before the first.
std::atomic<uint64_t> g_answer{0};

std::atomic<bool> g_warned{false};

// ReachesAppender's answers of this thread, by the logger's name (which its
// one record in log4cplus holds) and the generation they were given in.
// Plain data: nothing to run when a module and its threads go.
struct KeptAnswer
{
    const void* logger;
    uint32_t generation;
    bool reaches;
};
constexpr size_t kKeptAnswers = 16;
thread_local KeptAnswer t_kept[kKeptAnswers];

int AskLog4cplus()
{
    int lowest = log_heard::kNobody;
    log4cplus::LoggerList loggers = log4cplus::Logger::getCurrentLoggers();
    loggers.push_back(log4cplus::Logger::getRoot());
    // A logger made later without settings of its own hears what an
    // existing ancestor hears: the answer holds for it too.
    for (const log4cplus::Logger& logger : loggers) {
        if (logger.getName() == kGenerationLogger || !log_heard::ReachesAppender(logger)) continue;
        lowest = std::min(lowest, static_cast<int>(logger.getChainedLogLevel()));
    }
    return lowest;
}

}  // namespace

void LogConfigurationChanged()
{
    log4cplus::Logger& generation = GenerationLogger();
    generation.setAdditivity(false);
    generation.setLogLevel(generation.getLogLevel() + 1);
}

namespace log_heard {

namespace {

// Asked after the generation was read: a change meanwhile is at worst
// asked about once more.
__attribute__((noinline)) int AskAgain(uint32_t generation)
{
    const int lowest = AskLog4cplus();
    g_answer.store(uint64_t{generation} << 32 | (static_cast<uint32_t>(lowest) + 1), std::memory_order_release);
    return lowest;
}

}  // namespace

int LowestHeard()
{
    const auto generation = static_cast<uint32_t>(GenerationLogger().getLogLevel());
    const uint64_t answer = g_answer.load(std::memory_order_acquire);
    if (answer != 0 && answer >> 32 == generation) return static_cast<int>(static_cast<uint32_t>(answer) - 1);
    return AskAgain(generation);
}

bool ReachesAppender(const log4cplus::Logger& logger)
{
    for (log4cplus::Logger node = logger;; node = node.getParent()) {
        if (!node.getAllAppenders().empty()) return true;
        // The root has no parent to ask for (log4cplus complains when asked).
        if (!node.getAdditivity() || node.getName() == LOG4CPLUS_TEXT("root")) return false;
    }
}

bool KeptReachesAppender(const log4cplus::Logger& logger)
{
    const auto generation = static_cast<uint32_t>(GenerationLogger().getLogLevel());
    const void* key = &logger.getName();
    KeptAnswer& kept = t_kept[(reinterpret_cast<uintptr_t>(key) / alignof(log4cplus::tstring)) % kKeptAnswers];
    if (kept.logger == key && kept.generation == generation) return kept.reaches;
    const bool reaches = ReachesAppender(logger);
    kept = {key, generation, reaches};
    return reaches;
}

void WarnOnce(const log4cplus::Logger& logger, int level)
{
    if (g_warned.load(std::memory_order_relaxed) || !logger.isEnabledFor(level)) return;
    if (!g_warned.exchange(true)) logger.log(level, LOG4CPLUS_TEXT(""));
}

bool Warned()
{
    return g_warned.load(std::memory_order_relaxed);
}

}  // namespace log_heard
