// A library named like liblinqor.so.1 that lacks "DeleteQor": the tool must
// refuse it when it opens it, not fail when it lets the kit go.
extern "C" __attribute__((visibility("default"))) void* CreateQorEx(const char*)
{
    return nullptr;
}
