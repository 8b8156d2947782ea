// The module as the framework and a host see it: its one exported function,
// its version, the order in which the factory receives its classes, and each
// class of its table created by its configured name.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "MorvaneKit.h"
#include "module_interface.h"
#include "module_loader_interface.h"
#include "object_interface.h"
#include "support/ModuleChecks.h"
#include "test_paths.h"

using ulmarsh::SI;

namespace {

struct ClassRow
{
    const char* typeId;
    const char* name;
};

// The module's class table, read without its classes.
const ClassRow kClassRows[] = {
#define MORVANE_CLASS(typeId, cls, name, forms) {typeId, name},
#include "morvane_classes.def"
#undef MORVANE_CLASS
};

// query_interface, and the generated code's callbacks that the shared gSOAP
// runtime looks up by name: nothing else.
TEST(MorvaneLibrary, ExportsQueryInterfaceAndTheSoapRuntimeCallbacksOnly)
{
    std::vector<std::string> expected{"query_interface"};
    std::istringstream callbacks(MORVANE_MODULE_EXPORTS);
    for (std::string name; callbacks >> name;) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, test_support::ExportedSymbols(MORVANE_MODULE));
}

TEST(MorvaneLibrary, AnswersOnlyTheModuleInterfaces)
{
    void* library = dlopen(MORVANE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto query = reinterpret_cast<ulmarsh::Interface* (*)(const char*)>(dlsym(library, "query_interface"));
    ASSERT_NE(nullptr, query);
    EXPECT_NE(nullptr, query(ulmarsh::IModuleInit::IID));
    ulmarsh::Interface* info = query(ulmarsh::IModuleInfo::IID);
    EXPECT_NE(nullptr, info);
    EXPECT_EQ(info, query(ulmarsh::IModuleInfo::IID));
    EXPECT_EQ(0, info->AddRef());
    EXPECT_EQ(0, info->Release());
    for (const char* other : {"ulmarsh::Interface", "", "ulmarsh::IModuleInfo2", "loyalty::IValidator_V2"})
        EXPECT_EQ(nullptr, query(other)) << other;
    dlclose(library);
}

TEST(MorvaneClassTable, RowsAscendByTypeIdentifierEachOnce)
{
    const auto before = [](const ClassRow& a, const ClassRow& b) { return std::strcmp(a.typeId, b.typeId) < 0; };
    EXPECT_TRUE(std::adjacent_find(std::begin(kClassRows), std::end(kClassRows), [&](const auto& a, const auto& b) {
                    return !before(a, b);
                }) == std::end(kClassRows));
}

using MorvaneModule = MorvaneKit;

TEST_F(MorvaneModule, ReportsItsVersionAndBuild)
{
    SI<ulmarsh::IModuleLoader> loader(host.Factory());
    ASSERT_TRUE(loader.Get());
    ulmarsh::IModuleInfo* info = loader->GetModuleInfo("morvane");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ((test_support::CModuleVersion{1, 17, 2230, "Feb  9 2016"}), test_support::ReadModuleVersion(info));
    EXPECT_EQ(1, log.Count("Модуль morvane успешно загружен версия 1.17.2230 дата сборки Feb  9 2016"));
}

TEST_F(MorvaneModule, FactoryReceivesTheRowsInTableOrder)
{
    std::vector<std::string> expected;
    for (const ClassRow& row : kClassRows) expected.push_back(row.typeId);
    EXPECT_EQ(expected, test_support::RegisteredAmong(log.TextsAt(10000), expected));
}

TEST_F(MorvaneModule, EveryRowIsCreatedByItsConfiguredName)
{
    for (const ClassRow& row : kClassRows) {
        SI<ulmarsh::IObject> object = host.Create<ulmarsh::IObject>(row.name);
        ASSERT_TRUE(object.Get()) << row.name;
        EXPECT_STREQ(row.typeId, object->GetClassId()) << row.name;
        EXPECT_STREQ(row.name, object->GetConfigName());
    }
}

}  // namespace
