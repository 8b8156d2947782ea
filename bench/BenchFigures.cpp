/*
 * Gathers samples into figures, prints them as tab-separated rows on standard output, and controls
 * what the process logs while it measures. A program calls FromArgs first: it silences the host's
 * log, writes core settings that log nothing and arranges their removal at exit. CSiteLogging then
 * rewrites that same settings file for as long as it lives. Fail leaves through std::exit, so the
 * removal still happens after a failed run.
 */
#include "BenchFigures.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <log4cplus/configurator.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/helpers/property.h>

#include "common/log_heard.h"
#include "common/logging/WYRLogLevels.h"
#include "qor_paths.h"
#include "test_paths.h"

// Callgrind's requests are a few instructions that do nothing outside it.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Set only when the header is there at build time; without it CountInstructions just runs its
// work.
#define QOR_BENCH_CALLGRIND 1
#endif

namespace bench {

double CFigure::Median() const
{
    if (m_samples.empty()) return 0;
    // A copy is sorted, so m_samples keeps the order of the runs.
    std::vector<double> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    // Five samples give index 2, the third smallest; four give the mean of indices 1 and 2.
    return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double CFigure::Min() const
{
    return m_samples.empty() ? 0 : *std::min_element(m_samples.begin(), m_samples.end());
}

double CFigure::Max() const
{
    return m_samples.empty() ? 0 : *std::max_element(m_samples.begin(), m_samples.end());
}

namespace {

std::string Fields(const CFigure& figure)
{
    // A number of six significant digits takes at most 13 characters, as in -1.23457e-100, so
    // three of them, two tabs and the NUL need 42.
    char text[96];
    std::snprintf(text, sizeof text, "%.6g\t%.6g\t%.6g", figure.Median(), figure.Min(), figure.Max());
    return text;
}

}  // namespace

void PrintRow(const std::string& name, const std::string& unit, const CFigure& kit, const std::string& floorName,
              const CFigure& floor)
{
    std::cout << "row\t" << name << '\t' << unit << '\t' << Fields(kit) << '\t' << floorName << '\t' << Fields(floor)
              << std::endl;
}

void PrintNotMeasured(const std::string& name, const std::string& why)
{
    std::cout << "skip\t" << name << '\t' << why << std::endl;
}

void PrintNote(const std::string& text)
{
    std::cout << "note\t" << text << std::endl;
}

namespace {

const std::string kCoreLogSettings = std::string(QOR_SYSCONFDIR) + "/qor/libkestrin.so.1.logconf";

// The example settings (on), or settings that log nothing: every level off
// on an appender that writes nowhere (without settings, log4cplus would say
// so on standard error).
void WriteCoreLogSettings(bool on)
{
    std::filesystem::create_directories(std::string(QOR_SYSCONFDIR) + "/qor");
    std::ofstream settings(kCoreLogSettings, std::ios::trunc);
    std::ifstream example(SITE_LOG_SETTINGS);
    // Inserting a stream buffer that yields no character sets failbit, so a missing or empty
    // example ends in Fail, as an unwritable target does.
    const bool written = on ? static_cast<bool>(settings << example.rdbuf())
                            : static_cast<bool>(settings << "log4cplus.rootLogger=OFF, NULL\n"
                                                            "log4cplus.appender.NULL=log4cplus::NullAppender\n");
    if (!written) Fail("cannot write " + kCoreLogSettings);
}

}  // namespace

void ConfigureHostLog()
{
    CWYRLogLevels::Init();
    log4cplus::helpers::Properties quiet;
    quiet.setProperty("log4cplus.rootLogger", "OFF, NULL");
    quiet.setProperty("log4cplus.appender.NULL", "log4cplus::NullAppender");
    // Closes the appenders of every logger; the properties above name only the root, so appenders
    // on other loggers would otherwise stay.
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    log4cplus::PropertyConfigurator(quiet).configure();
    LogConfigurationChanged();
}

CRunSize CRunSize::FromArgs(int argc, char** argv)
{
    ConfigureHostLog();
    // Until a road sets the site's logging, the core's settings log nothing;
    // they are gone again when the program ends.
    WriteCoreLogSettings(false);
    // Being static, it is destroyed on return from main and on std::exit, and before
    // kCoreLogSettings, which was built earlier.
    static const struct SettingsRemoval
    {
        ~SettingsRemoval() { std::remove(kCoreLogSettings.c_str()); }
    } removal;
    CRunSize size;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            size.quick = true;
            size.runs = 1;
        } else if (std::strcmp(argv[i], "--instructions") == 0) {
            size.instructions = true;
            size.runs = 1;
        } else {
            // An unknown option lands here too and counts as a section name, so Wants then refuses
            // the sections not named.
            size.sections.emplace_back(argv[i]);
        }
    }
    return size;
}

bool CRunSize::Wants(const std::string& section) const
{
    return sections.empty() || std::find(sections.begin(), sections.end(), section) != sections.end();
}

double ResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // In a line like "VmRSS:   5120 kB", atof skips the blanks after the six-character key and
        // stops at the unit: 5120.
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atof(line.c_str() + 6);
    }
    return 0;
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // 2 s and 500,000,000 ns give 2500.
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

double HeapInUseKib()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / 1024;
}

void CountInstructions(const std::string& road, const std::string& side, int operations,
                       const std::function<void()>& work)
{
#ifdef QOR_BENCH_CALLGRIND
    const std::string label = road + "|" + side + "|" + std::to_string(operations);
    // Zeroing just before work and dumping just after it keeps the building of the label out of
    // the count.
    CALLGRIND_ZERO_STATS;
    work();
    CALLGRIND_DUMP_STATS_AT(label.c_str());
#else
    static_cast<void>(road);
    static_cast<void>(side);
    static_cast<void>(operations);
    work();
#endif
}

CSiteLogging::CSiteLogging(bool on)
{
    // Only the settings file changes here, so this object has to exist before the core's Init
    // reads it.
    WriteCoreLogSettings(on);
}

CSiteLogging::~CSiteLogging()
{
    // The day log of the core's rig, which goes before the next core's
    // Init, takes no more lines.
    WriteCoreLogSettings(false);
    ConfigureHostLog();
}

void Fail(const std::string& what)
{
    std::cerr << "bench: " << what << std::endl;
    // Static objects are destroyed on this way out, but the stack is not unwound: a local
    // CSiteLogging or CRawDb does not get its destructor called.
    std::exit(1);
}

}  // namespace bench
