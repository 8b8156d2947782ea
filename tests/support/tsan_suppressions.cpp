// What ThreadSanitizer passes over in the thread test programs of a QOR_TSAN
// build: reports inside libraries built without it, whose own locks it
// cannot see. Each line with its reason.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return
        // glibc's mktime and localtime run tzset under glibc's internal
        // lock.
        "race:tzset_internal\n";
}
