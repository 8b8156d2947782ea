// Named checkpoints where a test program kills the process (the crash
// tests) or puts another process's steps between two of its own (the
// profile lock's tests). They exist only in builds configured with
// QOR_KILL_POINTS (the test build); elsewhere the macro is empty and the
// code references no hook.
#pragma once

#ifdef QOR_KILL_POINTS
// Defined only by the test programs that stop the kit there (the crash-test
// host, the SQL module's and the profile lock's tests); weak, so every other
// host leaves it null and the checkpoint does nothing.
extern "C" void qor_kill_point(const char* name) __attribute__((weak));
#define QOR_KILL_POINT(name)                      \
    do {                                          \
        if (qor_kill_point) qor_kill_point(name); \
    } while (0)
#else
#define QOR_KILL_POINT(name) \
    do {                     \
    } while (0)
#endif
