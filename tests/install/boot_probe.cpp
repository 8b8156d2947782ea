// Starts the kit the way the diagnostic tool will: loads libulmarsh.so.1 by
// its bare name, so that the program's run path must find it, bootstraps
// with a small configuration and creates a built-in object.
//
// Usage: qor_boot_probe <profile name> <profile directory>
// Prints the path of the framework library it loaded, then the text of the
// created object; exits 0 on success, 1 on any failure (said on stderr).
#include "factory_interface.h"
#include "framework_init_interface.h"
#include "string_interface.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

const char* const kDefaultEnv =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
    "<EnvVars Version=\"1.4\"/>";

// One object of the framework's built-in string class.
const char* const kConfig =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
    "<WYR_Config version=\"2.0\"><common/><object name=\"Factory\">"
    "<object name=\"Text\" typeid=\"A5F38DBF-A217-42ed-A868-3CDAD913A6CF\"/>"
    "</object></WYR_Config>";

int Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

int Boot(void* library, const char* profileName, const char* profileDir)
{
    auto query = reinterpret_cast<ulmarsh::Interface* (*)(const char*)>(dlsym(library, "query_interface"));
    if (query == nullptr) return Fail("no query_interface");
    auto* framework = static_cast<ulmarsh::IFrameworkInit*>(query(ulmarsh::IFrameworkInit::IID));
    if (framework == nullptr) return Fail("no ulmarsh::IFrameworkInit_V4");
    ulmarsh::IFactory* factory = framework->InitFramework(kConfig, kDefaultEnv, profileName, profileDir);
    if (factory == nullptr) return Fail("InitFramework failed");
    int result = factory->Init() == 0 ? 0 : Fail("Init failed");
    if (result == 0) {
        auto* text = static_cast<ulmarsh::IString*>(factory->CreateObject("Text", ulmarsh::IString::IID, nullptr));
        if (text != nullptr) {
            text->SetString("created");
            std::printf("%s\n", text->GetString());
            text->Release();
        } else {
            result = Fail("CreateObject failed");
        }
    }
    factory->Shutdown();
    factory->Release();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return Fail("usage: qor_boot_probe <profile name> <profile directory>");
    void* library = dlopen("libulmarsh.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return Fail(dlerror());
    Dl_info info;
    auto entry = dlsym(library, "query_interface");
    if (entry == nullptr || dladdr(entry, &info) == 0 || info.dli_fname == nullptr)
        return Fail("cannot tell where libulmarsh.so.1 lies");
    std::printf("%s\n", info.dli_fname);
    const int result = Boot(library, argv[1], argv[2]);
    dlclose(library);
    return result;
}
