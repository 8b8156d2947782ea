// The kinds of the connection settings (connection_settings.def): the types a
// value has in the interfaces and in loyalty::ConnectionSettings, how the
// modules store it, when it counts as empty and how a log shows it.
#pragma once

#include <cstddef>
#include <string>

namespace loyalty {
namespace setting_kinds {

// When a setter stores a value, or the core passes it on.
enum Rule
{
    Always,
    NonEmpty
};
// What the core's setter returns.
enum Result
{
    Client,
    Zero
};

// Arg: the setter's argument; Value: the getter's answer; Field: the
// record's field; Kept: the form a module stores.
struct Text
{
    typedef const char* Arg;
    typedef const char* Value;
    typedef const char* Field;
    typedef std::string Kept;
    static bool IsEmpty(Arg value) { return value == nullptr || *value == '\0'; }
    static Kept Keep(Arg value) { return value != nullptr ? value : ""; }
    static Value Give(const Kept& kept) { return kept.c_str(); }
    // The value as passed on: NULL as "".
    static const char* Plain(Arg value) { return value != nullptr ? value : ""; }
    // The value as a log shows it: in double quotes, NULL as "".
    static std::string Shown(Arg value) { return '"' + Keep(value) + '"'; }
};

struct Int
{
    typedef int Arg;
    typedef int Value;
    typedef int Field;
    typedef int Kept;
    static bool IsEmpty(Arg) { return false; }
    static Kept Keep(Arg value) { return value; }
    static Value Give(const Kept& kept) { return kept; }
    static int Plain(Arg value) { return value; }
    static std::string Shown(Arg value) { return std::to_string(value); }
};

struct Int64
{
    typedef const long long& Arg;
    typedef const long long& Value;
    typedef long long Field;
    typedef long long Kept;
    static bool IsEmpty(Arg) { return false; }
    static Kept Keep(Arg value) { return value; }
    static Value Give(const Kept& kept) { return kept; }
    static const long long& Plain(Arg value) { return value; }
    static std::string Shown(Arg value) { return std::to_string(value); }
};

inline bool Applies(Rule rule, bool empty)
{
    return rule == Always || !empty;
}

}  // namespace setting_kinds

// The places of a column of places (listed, applied, uploaded), with those
// the includer adds for settings of its own: the number taken (those not 0).
template <std::size_t N>
constexpr int ListedCount(const int (&places)[N])
{
    int count = 0;
    for (int place : places) count += place != 0 ? 1 : 0;
    return count;
}

// Whether the places taken are 1 to their number, each once.
template <std::size_t N>
constexpr bool IsListingOrder(const int (&places)[N])
{
    for (int place = 1; place <= ListedCount(places); ++place) {
        int found = 0;
        for (int listed : places) found += listed == place ? 1 : 0;
        if (found != 1) return false;
    }
    return true;
}

// Whether every one has a place, 1 to their number.
template <std::size_t N>
constexpr bool IsFullOrder(const int (&places)[N])
{
    return IsListingOrder(places) && ListedCount(places) == static_cast<int>(N);
}
}  // namespace loyalty
