// The value and log writer interfaces are called by separately built modules
// through their tables of operations: each operation must sit in the slot its
// place in the declaration gives it. The calls here go through the raw table
// by slot number, as a module built against the published order would make
// them, so a reordered or inserted operation fails here.
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "builtin_creators.h"
#include "log_writer_interface.h"
#include "object_collection_interface.h"
#include "object_interface.h"
#include "string_collection_interface.h"
#include "string_interface.h"
#include "string_pair_interface.h"
#include "support/CallBySlot.h"
#include "support/FakeSysObject.h"
#include "support/TempDir.h"
#include "support/XmlFakeFactory.h"

using test_support::CallOperation;
using ulmarsh::SI;

namespace {

// One hidden table pointer is all an object of such a type may hold, so its size must equal that
// of a pointer. The size test alone would also pass a plain struct with a single pointer in it,
// hence the second condition. The fold joins the answers with &&, so one interface that gains a
// data member turns the whole result false, at compile time.
template <class... I>
constexpr bool OnlyATable()
{
    return ((sizeof(I) == sizeof(void*) && std::is_polymorphic<I>::value) && ...);
}
static_assert(OnlyATable<ulmarsh::IString, ulmarsh::IWString, ulmarsh::IStringPair, ulmarsh::IWStringPair,
                         ulmarsh::IStringCollection, ulmarsh::IWStringCollection, ulmarsh::IObjectCollection,
                         ulmarsh::ILogWriter, ulmarsh::ILogWriter_V3>(),
              "an interface declares data");

class InterfaceLayoutTest : public ::testing::Test
{
protected:
    test_support::CXmlFakeFactory factory;
};

TEST_F(InterfaceLayoutTest, IdentifiersAreTheSystemsOwn)
{
    // The identifiers are compared as text, character for character. ILogWriter answers to a name
    // ending in _V2 although the type itself carries no version, so the row must not be brought
    // into line with the type name.
    const std::pair<const char*, const char*> ids[] = {
        {ulmarsh::IString::IID, "ulmarsh::IString"},
        {ulmarsh::IWString::IID, "ulmarsh::IWString"},
        {ulmarsh::IStringPair::IID, "ulmarsh::IStringPair"},
        {ulmarsh::IWStringPair::IID, "ulmarsh::IWStringPair"},
        {ulmarsh::IStringCollection::IID, "ulmarsh::IStringCollection"},
        {ulmarsh::IWStringCollection::IID, "ulmarsh::IWStringCollection"},
        {ulmarsh::IObjectCollection::IID, "ulmarsh::IObjectCollection"},
        {ulmarsh::ILogWriter::IID, "ulmarsh::ILogWriter_V2"},
        {ulmarsh::ILogWriter_V3::IID, "ulmarsh::ILogWriter_V3"}};
    for (const auto& id : ids) EXPECT_STREQ(id.second, id.first);
}

TEST_F(InterfaceLayoutTest, TextsGetThenSet)
{
    SI<ulmarsh::IString> text = factory.Create<ulmarsh::IString>(ulmarsh::kStringObjectTypeId);
    // Slots count from 0. The set in slot 1 runs first, so that the get in slot 0 has a text to
    // return; if the two operations changed places, the text would not come back.
    CallOperation<void>(text.Get(), 1, "text");
    EXPECT_STREQ("text", CallOperation<const char*>(text.Get(), 0));

    SI<ulmarsh::IWString> wide = factory.Create<ulmarsh::IWString>(ulmarsh::kWStringObjectTypeId);
    CallOperation<void>(wide.Get(), 1, L"wide");
    EXPECT_STREQ(L"wide", CallOperation<const wchar_t*>(wide.Get(), 0));
}

TEST_F(InterfaceLayoutTest, PairsGetNameSetNameGetValueSetValue)
{
    // Name and value get different texts, so a table that swaps the two halves of the pair fails
    // even though every signature still fits.
    SI<ulmarsh::IStringPair> pair = factory.Create<ulmarsh::IStringPair>(ulmarsh::kStringPairTypeId);
    CallOperation<void>(pair.Get(), 1, "name");
    CallOperation<void>(pair.Get(), 3, "value");
    EXPECT_STREQ("name", CallOperation<const char*>(pair.Get(), 0));
    EXPECT_STREQ("value", CallOperation<const char*>(pair.Get(), 2));

    SI<ulmarsh::IWStringPair> wide = factory.Create<ulmarsh::IWStringPair>(ulmarsh::kWStringPairTypeId);
    CallOperation<void>(wide.Get(), 1, L"name");
    CallOperation<void>(wide.Get(), 3, L"value");
    EXPECT_STREQ(L"name", CallOperation<const wchar_t*>(wide.Get(), 0));
    EXPECT_STREQ(L"value", CallOperation<const wchar_t*>(wide.Get(), 2));
}

// Add, Clear, GetAt, GetCount for all three lists.
TEST_F(InterfaceLayoutTest, ListsAddClearGetAtGetCount)
{
    SI<ulmarsh::IStringCollection> texts = factory.Create<ulmarsh::IStringCollection>(ulmarsh::kStringCollectionTypeId);
    CallOperation<void>(texts.Get(), 0, "a");
    CallOperation<void>(texts.Get(), 0, "b");
    // With "a" and "b" added, slot 3 must give 2, and index 1 in slot 2 must give "b", which also
    // shows that the index reaches the operation.
    EXPECT_EQ(2, CallOperation<int>(texts.Get(), 3));
    EXPECT_STREQ("b", CallOperation<const char*>(texts.Get(), 2, 1));
    CallOperation<void>(texts.Get(), 1);
    // The count is read by its declared name here, to show that the raw call in slot 1 emptied the
    // same list the interface sees.
    EXPECT_EQ(0, texts->GetCount());

    SI<ulmarsh::IWStringCollection> wide =
        factory.Create<ulmarsh::IWStringCollection>(ulmarsh::kWStringCollectionTypeId);
    CallOperation<void>(wide.Get(), 0, L"a");
    EXPECT_EQ(1, CallOperation<int>(wide.Get(), 3));
    EXPECT_STREQ(L"a", CallOperation<const wchar_t*>(wide.Get(), 2, 0));
    CallOperation<void>(wide.Get(), 1);
    EXPECT_EQ(0, wide->GetCount());

    SI<ulmarsh::IObjectCollection> objects =
        factory.Create<ulmarsh::IObjectCollection>(ulmarsh::kObjectCollectionTypeId);
    // Any object can be an item, so the text list from above serves as one. The list must hand
    // back the very pointer that was added, so the check compares addresses and not contents.
    SI<ulmarsh::Interface> item(texts);
    CallOperation<void>(objects.Get(), 0, item.Get());
    EXPECT_EQ(1, CallOperation<int>(objects.Get(), 3));
    EXPECT_EQ(item.Get(), CallOperation<ulmarsh::Interface*>(objects.Get(), 2, 0));
    CallOperation<void>(objects.Get(), 1);
    EXPECT_EQ(0, objects->GetCount());
}

// Write; WriteDeferred, DiscardDeferred, FlushDeferred.
TEST_F(InterfaceLayoutTest, LogWriterOperations)
{
    test_support::CTempDir dir;
    test_support::CFakeSysObject* node = factory.NewClassNode(ulmarsh::kLogWriterTypeId);
    // The directory is set on the node before the writer is created from it, so the setting is
    // there by the time OnCreate runs.
    node->SetAttribute("logpath", dir.Path());
    SI<ulmarsh::ILogWriter> writer;
    writer.Attach(static_cast<ulmarsh::ILogWriter*>(ulmarsh::CreateLogWriter(node)));
    node->Release();
    ASSERT_EQ(0, SI<ulmarsh::IObject>(writer)->OnCreate());
    SI<ulmarsh::ILogWriter_V3> deferring(writer);

    // Slot 0 means Write in one interface and WriteDeferred in the other, because each table
    // counts its own operations from 0. The three texts take the numbers 0, 1 and 2 as they are
    // given. Discarding the second does not free its number, so the flushed record carries 2.
    CallOperation<void>(writer.Get(), 0, "core", "written");
    CallOperation<void>(deferring.Get(), 0, "core", "dropped", 1);
    CallOperation<void>(deferring.Get(), 1);
    CallOperation<void>(deferring.Get(), 0, "core", "flushed", 1);
    CallOperation<void>(deferring.Get(), 2);

    // These calls use the real clock, so the file name depends on the day of the run and is found
    // by listing the directory.
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        contents.push_back(test_support::ReadFile(entry.path().string()));
    ASSERT_EQ(1u, contents.size());
    // A line break comes ahead of each record. The first text is therefore followed by the break
    // of the next record, while the last one has nothing after it.
    EXPECT_NE(std::string::npos, contents[0].find(" 0 written\r\n"));
    EXPECT_EQ(std::string::npos, contents[0].find("dropped"));
    EXPECT_NE(std::string::npos, contents[0].find(" 2 flushed"));
}

}  // namespace
