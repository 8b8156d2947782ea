/*
 * Defines the application object that CEmbeddedQorObject takes its references on, and the verbose
 * flag.
 */
#include "globals.h"

// Built before main and destroyed after it returns, so kit objects have to be gone by then: their
// destructor still calls into it.
ulmarsh::CWYRApplication app("qor", "tessik");
bool bVerbose = false;
