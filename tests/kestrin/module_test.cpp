// The module as the framework and a host see it: its one exported function,
// the order in which the real factory receives its classes, and each class of
// its table created by its configured name.
#include <string>
#include <vector>

#include "StoreTest.h"
#include "object_interface.h"
#include "support/ModuleChecks.h"
#include "test_paths.h"

namespace kestrin_test {
namespace {

using ulmarsh::SI;

struct ClassRow
{
    const char* typeId;
    const char* name;
};

const ClassRow kClassRows[] = {
#define KESTRIN_CLASS(typeId, cls, name, check) {typeId, name},
#include "kestrin_classes.def"
#undef KESTRIN_CLASS
};

TEST(KestrinLibrary, ExportsOnlyQueryInterface)
{
    EXPECT_EQ(std::vector<std::string>{"query_interface"}, test_support::ExportedSymbols(KESTRIN_MODULE));
}

using KestrinClasses = StoreTest;

TEST_F(KestrinClasses, FactoryReceivesTheRowsInTableOrder)
{
    std::vector<std::string> expected;
    for (const ClassRow& row : kClassRows) expected.push_back(row.typeId);
    EXPECT_EQ(expected, test_support::RegisteredAmong(log.TextsAt(10000), expected));
}

TEST_F(KestrinClasses, EveryRowIsCreatedByItsConfiguredName)
{
    for (const ClassRow& row : kClassRows) {
        SI<ulmarsh::IObject> object = m_host->Create<ulmarsh::IObject>(row.name);
        ASSERT_TRUE(object.Get()) << row.name;
        EXPECT_STREQ(row.typeId, object->GetClassId()) << row.name;
    }
}

}  // namespace
}  // namespace kestrin_test
