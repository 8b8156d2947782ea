// liblinqor.so.1: the C entry library that hands a program the kit's core
// without the program booting the framework itself. It keeps its own
// application object (profile "qor", program "linqor") and finds the
// framework beside itself.
#include <mutex>
#include <set>

#include "application.h"
#include "linqor.h"

#define LINQOR_EXPORT extern "C" __attribute__((visibility("default")))

// Every deliverable of the kit reports its version.
LINQOR_EXPORT const int VersionMajor = 1;
LINQOR_EXPORT const int VersionMinor = 17;
LINQOR_EXPORT const int VersionBuild = 2230;

namespace {

ulmarsh::CWYRApplication& Application()
{
    static ulmarsh::CWYRApplication application("qor", "linqor");
    return application;
}

// The kits handed out and not yet given back, under their mutex: DeleteQor
// only releases what CreateQorEx gave.
std::mutex& KitsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<ulmarsh::Interface*>& Kits()
{
    static std::set<ulmarsh::Interface*> kits;
    return kits;
}

}  // namespace

// Takes an application reference (the first boots the framework) and creates
// the configured "QOR" as iid: one reference for the caller, to be handed to
// DeleteQor. NULL, with the application reference given back, on failure.
LINQOR_EXPORT ulmarsh::Interface* CreateQorEx(const char* iid)
{
    if (iid == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(KitsMutex());
    ulmarsh::CWYRApplication& application = Application();
    application.AddRef();
    ulmarsh::Interface* qor = application.CreateObject("QOR", iid);
    if (qor == nullptr) {
        application.Release();
        return nullptr;
    }
    Kits().insert(qor);
    return qor;
}

// Releases the reference CreateQorEx gave and then that kit's application
// reference: the last kit shuts the framework down. NULL or a pointer that
// CreateQorEx did not give (or that was given back already) does nothing.
LINQOR_EXPORT void DeleteQor(ulmarsh::Interface* qor)
{
    std::lock_guard<std::mutex> lock(KitsMutex());
    if (Kits().erase(qor) == 0) return;
    Application().ReleaseObject(qor);
}
