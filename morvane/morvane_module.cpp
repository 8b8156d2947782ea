#include "morvane_module.h"

#include <string_view>

#include "common/kit_module.h"
#include "morvane_class_headers.h"
#include "th-lock.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 17, 2230, "Feb  9 2016"};

CMorvaneModule::CMorvaneModule()
{
#define MORVANE_CLASS(typeId, cls, name, forms)                                                    \
    static_assert(std::string_view(typeId) == cls::TypeId, "type identifier of " #cls " differs"); \
    AddClass<cls>();
#include "morvane_classes.def"
#undef MORVANE_CLASS
}

int CMorvaneModule::RegisterClasses(ulmarsh::IFactory* factory)
{
    const int result = CUserModule::RegisterClasses(factory);
    // Whatever the result: only UnregisterClasses undoes it.
    sslpp::SetupOpensslLocking();
    return result;
}

void CMorvaneModule::UnregisterClasses(ulmarsh::IFactory* factory)
{
    // OpenSSL 3 frees its extra data, error texts and cipher tables itself,
    // at process exit: the calls that did it are empty now. Ending the
    // library (OPENSSL_cleanup) is no substitute: it cannot start again in
    // the process, while the module may be registered again and the
    // framework and other modules go on using it.
    sslpp::CleanupOpensslLocking();
    CUserModule::UnregisterClasses(factory);
}

QOR_KIT_MODULE_ENTRY(CMorvaneModule)
