// The kinds of the core's settings (kestrin_settings.def): how a value is
// passed, kept and logged, and when it counts as empty.
#pragma once

#include <string>

namespace loyalty {
namespace setting_kinds {

// When a setting is kept or passed on.
enum Rule
{
    Always,
    NonEmpty,
    Never
};
// What a setter returns.
enum Result
{
    Client,
    Zero
};

struct Text
{
    typedef const char* Arg;
    typedef const char* Value;
    typedef std::string Kept;
    static bool IsEmpty(Arg value) { return value == nullptr || *value == '\0'; }
    static Kept Keep(Arg value) { return value != nullptr ? value : ""; }
    // The value as logged and passed on: NULL as "".
    static const char* Plain(Arg value) { return value != nullptr ? value : ""; }
};

struct Int
{
    typedef int Arg;
    typedef int Value;
    typedef int Kept;
    static bool IsEmpty(Arg) { return false; }
    static Kept Keep(Arg value) { return value; }
    static int Plain(Arg value) { return value; }
};

struct Int64
{
    typedef const long long& Arg;
    typedef const long long& Value;
    typedef long long Kept;
    static bool IsEmpty(Arg) { return false; }
    static Kept Keep(Arg value) { return value; }
    static long long Plain(Arg value) { return value; }
};

inline bool Applies(Rule rule, bool empty)
{
    return rule == Always || (rule == NonEmpty && !empty);
}

}  // namespace setting_kinds
}  // namespace loyalty
