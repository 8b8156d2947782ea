// Where the core module's file lies.
#pragma once

#include <string>

// The directory of libkestrin.so.1 (the loader's name for the file holding
// this code, resolved to an absolute path), without a trailing '/' unless it
// is the root. Recorded when the library is loaded; empty when it could not
// be resolved.
const std::string& GetKestrinDirectory();
