// liblinqor.so.1: the C entry library that hands a program the kit's core
// without the program booting the framework itself. It keeps its own
// application object (profile "qor", program "linqor") and loads the
// framework from its own directory.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "application.h"
#include "common/library_defaults.h"
#include "linqor.h"

#define LINQOR_EXPORT extern "C" __attribute__((visibility("default")))

// Every deliverable of the kit reports its version.
LINQOR_EXPORT const int VersionMajor = 1;
LINQOR_EXPORT const int VersionMinor = 17;
LINQOR_EXPORT const int VersionBuild = 2230;

namespace {

constexpr char kProfile[] = "qor";

// The directory of this library, where the framework and the modules lie:
// its real place, when a host reached it through a link.
std::string LibraryDirectory()
{
    return GetModuleDirectory(nullptr, nullptr);
}

// The framework is loaded by its path: a host's run path need not lead to
// the kit's directory, and a sanitizer's runtime, which makes the loader
// calls for this library, searches only the host's. The libraries are set
// first: the application logs before the framework's entry runs.
ulmarsh::CWYRApplication& Application()
{
    UseLibraryDefaults();
    static ulmarsh::CWYRApplication application(kProfile, "linqor", LibraryDirectory());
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

// Says on standard error why CreateQorEx gives NULL: a host that cannot
// start the kit has no log of the kit's yet.
std::nullptr_t Refuse(const std::string& step, const std::string& path)
{
    const std::string line = "liblinqor: CreateQorEx gives NULL: " + step + ": " + path + "\n";
    std::fputs(line.c_str(), stderr);
    return nullptr;
}

// The failed boot's step and the path it stopped at; for the settings
// file, the framework's own reason (what could not be done to the file, and
// the system's or the parser's reason), which names it.
std::nullptr_t RefuseBoot(int code, const std::string& failure)
{
    const std::string step = " (" + std::to_string(code) + ")";
    const std::string framework = LibraryDirectory() + "/" + ulmarsh::CWYRApplication::kFrameworkLibrary;
    switch (code) {
        case ulmarsh::CWYRApplication::kErrNoFramework:
            return Refuse("loading the framework" + step, framework);
        case ulmarsh::CWYRApplication::kErrNoFrameworkEntry:
            return Refuse("entering the framework" + step, framework);
        case ulmarsh::CWYRApplication::kErrNoFactory:
            return Refuse("preparing the framework's settings" + step, failure);
        default:
            return Refuse("initialising the modules" + step, LibraryDirectory());
    }
}

}  // namespace

// Takes an application reference (the first boots the framework) and creates
// the configured "QOR" as iid: one reference for the caller, to be handed to
// DeleteQor. NULL, with the application reference given back and one line
// on standard error naming the step and the path, on failure.
LINQOR_EXPORT ulmarsh::Interface* CreateQorEx(const char* iid)
{
    if (iid == nullptr) return Refuse("no interface identifier", LibraryDirectory() + "/liblinqor.so.1");
    std::lock_guard<std::mutex> lock(KitsMutex());
    ulmarsh::CWYRApplication& application = Application();
    application.AddRef();
    if (!application.IsInitialized()) {
        const int code = application.BootResult();
        const std::string failure = application.BootFailure();
        application.Release();
        return RefuseBoot(code, failure);
    }
    ulmarsh::Interface* qor = application.CreateObject("QOR", iid);
    if (qor == nullptr) {
        application.Release();
        return Refuse(std::string("creating \"QOR\" as ") + iid, LibraryDirectory());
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
