#include "SoapLog.h"

// Dropped until the client module links its own sink in.
__attribute__((weak)) void SoapLogPrintf(const SoapLogTarget*, const char*, ...) {}
