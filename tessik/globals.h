// The diagnostic tool's globals, exported in its dynamic symbol table.
#pragma once

#include "application.h"

#define TESSIK_EXPORTED __attribute__((visibility("default")))

// The tool's application: profile "qor", program "tessik".
extern TESSIK_EXPORTED ulmarsh::CWYRApplication app;
// Set by "-all": the single run also prints the module report.
extern TESSIK_EXPORTED bool bVerbose;
