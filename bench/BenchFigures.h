// Figures of the benchmarks: samples of one measure, their median and
// spread, and the table rows that scripts/bench.sh lays out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The samples of one measure, one per run.
class CFigure
{
public:
    void Add(double sample) { m_samples.push_back(sample); }
    bool Empty() const { return m_samples.empty(); }
    double Median() const;
    double Min() const;
    double Max() const;

private:
    std::vector<double> m_samples;
};

// One row of the table: the kit's figure against its floor, both in unit.
// Printed as tab-separated fields behind "row": name, unit, the kit's
// median, min and max, the floor's description, its median, min and max.
void PrintRow(const std::string& name, const std::string& unit, const CFigure& kit, const std::string& floorName,
              const CFigure& floor);
// A row whose kit figure cannot be measured yet, with the reason.
void PrintNotMeasured(const std::string& name, const std::string& why);
// A line shown once above the table (query plans, counts).
void PrintNote(const std::string& text);

// The run's sizes: --quick gives tiny counts, so that CI only checks that
// the programs build and run.
struct CRunSize
{
    bool quick = false;
    // --instructions: each road counted once under callgrind (CountInstructions)
    // instead of timed.
    bool instructions = false;
    int runs = 5;  // samples per figure
    // The sections named on the command line; none: every section.
    std::vector<std::string> sections;
    // Reads --quick and the section names from the command line.
    static CRunSize FromArgs(int argc, char** argv);
    // Whether section runs in this program's run (to profile one road alone).
    bool Wants(const std::string& section) const;
    // full in a full run, quick in a quick one.
    int Pick(int full, int quickCount) const { return quick ? quickCount : full; }
};

// Instruction counts, which do not swing with the machine. Under callgrind
// (bash scripts/bench.sh --instructions), the instructions of operations
// (the count of operations work does) are dumped with a label naming road,
// side ("kit" or "floor") and operations, for the script to divide; what
// ran before is not counted. Elsewhere work just runs.
void CountInstructions(const std::string& road, const std::string& side, int operations,
                       const std::function<void()>& work);

// The benchmark is the core's host: like a cash register's, it names the
// kit's levels and configures its own log, before the core's Init applies
// the core's settings. The host's own log is written nowhere. FromArgs
// calls it; a child process that boots the core calls it first.
void ConfigureHostLog();

// The site's default logging for the core while it lives: its example
// settings (the terminal's day log at INF) in the settings directory, where
// the core reads them at Init; off: settings that log nothing (every level
// off). Afterwards the settings log nothing again, and the host's log is
// configured anew (ConfigureHostLog), closing the core's day log.
class CSiteLogging
{
public:
    explicit CSiteLogging(bool on);
    ~CSiteLogging();
    CSiteLogging(const CSiteLogging&) = delete;
    CSiteLogging& operator=(const CSiteLogging&) = delete;

    // How the rows name it.
    static std::string Name(bool on) { return on ? "day log at INF" : "nothing logged"; }
};

// Milliseconds that work takes.
template <class Work>
double Milliseconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Processor time the calling thread has used, in milliseconds.
double ThreadCpuMilliseconds();

// Resident size of this process in KiB (VmRSS), 0 when unknown.
double ResidentKib();
// What the C heap holds allocated, every arena and mapped block, in KiB:
// unlike the resident size, free memory the heap keeps does not count.
double HeapInUseKib();

// Stops the program with a message on stderr and exit code 1: a benchmark
// whose work fails measures nothing.
[[noreturn]] void Fail(const std::string& what);

}  // namespace bench
