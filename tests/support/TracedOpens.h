// What a traced start opened in a settings directory: a trace of its calls
// (strace -ff -y, each thread's in a file of its own, naming what each
// descriptor is) read for the files it opened there that the kit's door did
// not judge first.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace test_support {

// The words that trace a program's opens into files below directory
// (trace.<thread>), put before the program's own: LeakSanitizer cannot run
// under a trace.
std::vector<std::string> TraceOpensWords(const std::string& directory);

// Each call in the traces below traces (as TraceOpensWords writes them)
// that opened a file in directory other than through the door: a file there
// is only ever looked at by the door (O_PATH, on its directory's
// descriptor), then read through that very look (/proc/self/fd) or on that
// descriptor, or made by the door (O_EXCL); none is opened by its name.
// *judged: the files the door looked at there.
std::vector<std::string> OpenedUnjudged(const std::string& traces, const std::string& directory,
                                        std::set<std::string>* judged);

}  // namespace test_support
