// The core module libkestrin.so.1: its version and its class table.
#include <iterator>
#include <string_view>

#include "batch_loader.h"
#include "db_client.h"
#include "db_operation.h"
#include "kestrin.h"
#include "plinthmgr.h"
#include "reverse_response.h"
#include "common/kit_module.h"
#include "user_module.h"
#include "wrapper.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 11, 2230, "Feb  9 2016"};

namespace {

struct CClassEntry
{
    const char* typeId;
    ulmarsh::Creator creator;
};

const CClassEntry kClasses[] = {
#define KESTRIN_CLASS(typeId, cls, name, check) {cls::TypeId, &ulmarsh::CreateObjectOf<cls>},
#include "kestrin_classes.def"
#undef KESTRIN_CLASS
};

#define KESTRIN_CLASS(typeId, cls, name, check) \
    static_assert(std::string_view(typeId) == cls::TypeId, "type identifier of " #cls " differs");
#include "kestrin_classes.def"
#undef KESTRIN_CLASS

// Registers its classes itself, in table order rather than the class map's.
class CKestrinModule : public ulmarsh::CUserModule
{
public:
    // 0, or -1 at the first class the factory refuses (those before it stay
    // registered); -401 for a NULL factory.
    int RegisterClasses(ulmarsh::IFactory* factory) override
    {
        if (factory == nullptr) return ulmarsh::kErrNullInterface;
        for (const CClassEntry& entry : kClasses) {
            if (factory->RegisterClass(entry.typeId, entry.creator) < 0) return -1;
        }
        return 0;
    }

    // In reverse table order, whatever each call returns.
    void UnregisterClasses(ulmarsh::IFactory* factory) override
    {
        if (factory == nullptr) return;
        for (auto entry = std::rbegin(kClasses); entry != std::rend(kClasses); ++entry)
            factory->UnregisterClass(entry->typeId);
    }
};

}  // namespace

QOR_KIT_MODULE_ENTRY(CKestrinModule)
