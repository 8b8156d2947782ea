// The wall clock of qor_kit_host, which the tests move: the kernel's time
// plus a shift in whole seconds, for every library of the process alike
// (log4cplus's periods, the kit's dates, the archiver's day), so that one
// run can cross a day without waiting for one. The program defines the C
// library's clock calls, and every module's calls come to these.
#pragma once

// Moves the clock by seconds (backwards when negative).
void ShiftHostClock(long long seconds);
