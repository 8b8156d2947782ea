#include "morvane_module.h"

#include <string_view>

#include "morvane_class_headers.h"
#include "th-lock.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 17, 2230, "Feb  9 2016"};

CMorvaneModule::CMorvaneModule() {
#define MORVANE_CLASS(typeId, cls, name, forms)                                                    \
    static_assert(std::string_view(typeId) == cls::TypeId, "type identifier of " #cls " differs"); \
    AddClass<cls>();
#include "morvane_classes.def"
#undef MORVANE_CLASS
}

int CMorvaneModule::RegisterClasses(ulmarsh::IFactory* factory) {
    const int result = CUserModule::RegisterClasses(factory);
    if (result >= 0) sslpp::SetupOpensslLocking();
    return result;
}

void CMorvaneModule::UnregisterClasses(ulmarsh::IFactory* factory) {
    CUserModule::UnregisterClasses(factory);
    sslpp::CleanupOpensslLocking();
}

QOR_MODULE_ENTRY(CMorvaneModule)
