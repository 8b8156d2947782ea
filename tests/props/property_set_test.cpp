// Property sets declared from a table: order, accessors, copying and cloning.
#include <gtest/gtest.h>

#include <cstring>

#include "clonable_interface.h"
#include "exception.h"
#include "property_set_interface.h"
#include "sample_fixture.h"

namespace props_test {
namespace {

using ulmarsh::IClonable;
using ulmarsh::IPropertySet;
using ulmarsh::SI;

// A child that answers ISampleChild but has no property set, so it cannot be
// cloned.
class CPlainChild : public ulmarsh::CObject, public ulmarsh::CInterfaceImpl<ISampleChild>
{
public:
    explicit CPlainChild(ulmarsh::ISysObject* node) : CObject(node), CInterfaceImpl<ISampleChild>(node) {}
    const char* GetLabel() override { return ""; }
    void SetLabel(const char*) override {}
    const int& GetRank() override { return m_rank; }
    void SetRank(const int&) override {}

private:
    int m_rank = 0;
};

using PropertySetTest = SampleTest;

TEST_F(PropertySetTest, TableGivesOrderAndStartValues)
{
    SI<ISampleItem> item = NewItem();
    SI<IPropertySet> set(item);
    // The embedded base part counts as one, first, then the table in order.
    ASSERT_EQ(8u, set->GetCount());
    EXPECT_EQ(nullptr, set->GetProperty(8));
    const char* names[] = {"Base", "Name", "Count", "Small", "Amount", "Price", "Active", "Child"};
    for (unsigned i = 0; i < 8; ++i) {
        auto* property = dynamic_cast<ulmarsh::CProperty*>(set->GetProperty(i));
        ASSERT_NE(nullptr, property);
        EXPECT_STREQ(names[i], property->GetName());
    }
    EXPECT_STREQ("", item->GetName());
    EXPECT_EQ(-1, item->GetCount());
    EXPECT_EQ(0, item->GetSmall());
    EXPECT_EQ(0, item->GetAmount());
    EXPECT_EQ(0.0, item->GetPrice());
    EXPECT_FALSE(item->GetActive());
    EXPECT_NE(nullptr, item->GetChild());

    // The base keeps its own list; the object answers with the derived one.
    SI<ISampleBase> base(item);
    EXPECT_STREQ("", base->GetCode());
}

TEST_F(PropertySetTest, OlderInterfaceVersionReachesTheSameValues)
{
    SI<ISampleItem> item = NewItem();
    SI<ISampleChild_V1> older(item->GetChild());
    ASSERT_NE(nullptr, older.Get());
    older->SetLabel("old");
    EXPECT_STREQ("old", item->GetChild()->GetLabel());
    item->GetChild()->SetLabel("new");
    EXPECT_STREQ("new", older->GetLabel());
}

// The derived interface's accessors of a base property reach the base's
// stored value.
TEST_F(PropertySetTest, DerivedInterfaceRepeatsBaseAccessors)
{
    SI<ISampleItem> item = NewItem();
    SI<ISampleBase> base(item);
    item->SetCode("derived");
    EXPECT_STREQ("derived", base->GetCode());
    base->SetCode("base");
    EXPECT_STREQ("base", item->GetCode());
}

TEST_F(PropertySetTest, NullTextStoresEmptyText)
{
    SI<ISampleItem> item = NewItem();
    item->SetName("x");
    item->SetName(nullptr);
    ASSERT_NE(nullptr, item->GetName());
    EXPECT_STREQ("", item->GetName());
}

TEST_F(PropertySetTest, ChildOfTheWrongInterfaceEmptiesTheProperty)
{
    SI<ISampleItem> item = NewItem();
    SI<ulmarsh::IObject> oldChild(item->GetChild());
    const int held = oldChild->AddRef() - 1;
    oldChild->Release();

    SI<ISampleItem> other = NewItem();
    // A caller that passes an object of another kind where a child is asked.
    item->SetChild(reinterpret_cast<ISampleChild*>(static_cast<ulmarsh::Interface*>(other.Get())));
    EXPECT_EQ(nullptr, item->GetChild());
    // The old child was released by the property.
    EXPECT_EQ(held - 1, oldChild->AddRef() - 1);
    oldChild->Release();

    item->SetChild(other->GetChild());
    EXPECT_EQ(other->GetChild(), item->GetChild());
    item->SetChild(nullptr);
    EXPECT_EQ(nullptr, item->GetChild());
}

TEST_F(PropertySetTest, CopyToGivesEqualValuesAndIndependentChildren)
{
    SI<ISampleItem> source = FilledItem();
    SI<ISampleItem> target = NewItem();
    ASSERT_TRUE(SI<IClonable>(source)->CopyTo(SI<ulmarsh::Interface>(target)));

    EXPECT_STREQ(source->GetName(), target->GetName());
    EXPECT_EQ(-17, target->GetCount());
    EXPECT_EQ(-2000000000, target->GetSmall());
    EXPECT_EQ(-9000000000000000000LL, target->GetAmount());
    EXPECT_EQ(12.25, target->GetPrice());
    EXPECT_TRUE(target->GetActive());
    // The embedded base part was copied through the wrapper.
    EXPECT_STREQ("K-1", SI<ISampleBase>(target)->GetCode());
    EXPECT_EQ(1234567890123LL, SI<ISampleBase>(target)->GetPartner());

    ASSERT_NE(nullptr, target->GetChild());
    EXPECT_NE(source->GetChild(), target->GetChild());
    EXPECT_STREQ("child", target->GetChild()->GetLabel());
    EXPECT_EQ(3, target->GetChild()->GetRank());

    target->GetChild()->SetLabel("changed");
    target->SetName("changed");
    SI<ISampleBase>(target)->SetCode("changed");
    EXPECT_STREQ("child", source->GetChild()->GetLabel());
    EXPECT_STREQ("Кофе \"латте\" & <сливки>", source->GetName());
    EXPECT_STREQ("K-1", SI<ISampleBase>(source)->GetCode());
}

TEST_F(PropertySetTest, CopyOfAnEmptyChildEmptiesTheTarget)
{
    SI<ISampleItem> source = NewItem();
    source->SetChild(nullptr);
    SI<ISampleItem> target = NewItem();
    ASSERT_TRUE(SI<IClonable>(source)->CopyTo(SI<ulmarsh::Interface>(target)));
    EXPECT_EQ(nullptr, target->GetChild());
}

TEST_F(PropertySetTest, CopyStopsAtAChildThatCannotBeCloned)
{
    factory.Add("5E0F1C2A-0000-4000-8000-00000000F1A1", "PlainChild", &ulmarsh::CreateObjectOf<CPlainChild>);
    SI<ISampleChild> plain;
    plain.Attach(static_cast<ISampleChild*>(factory.CreateObject("PlainChild", ISampleChild::IID, nullptr)));
    SI<ISampleItem> source = FilledItem();
    source->SetChild(plain);
    SI<ISampleItem> target = NewItem();
    ISampleChild* targetChild = target->GetChild();

    EXPECT_FALSE(SI<IClonable>(source)->CopyTo(SI<ulmarsh::Interface>(target)));
    // The properties before the child were copied, the child stays.
    EXPECT_EQ(-17, target->GetCount());
    EXPECT_EQ(targetChild, target->GetChild());
}

// A property copies only into a property of its own kind; the 32-bit long
// and the int are different kinds although both hold 32 bits.
TEST_F(PropertySetTest, PropertyCopiesOnlyIntoItsOwnKind)
{
    SI<ISampleItem> item = FilledItem();
    SI<IPropertySet> set(item);
    enum
    {
        kBase,
        kName,
        kCount,
        kSmall,
        kAmount,
        kPrice,
        kActive,
        kChild
    };
    const struct
    {
        unsigned from;
        unsigned to;
    } mismatches[] = {{kName, kCount},   {kCount, kSmall}, {kSmall, kCount}, {kAmount, kPrice},
                      {kActive, kCount}, {kChild, kName},  {kBase, kName},   {kName, kBase}};
    for (const auto& pair : mismatches) {
        EXPECT_FALSE(set->GetProperty(pair.from)->CopyTo(set->GetProperty(pair.to))) << pair.from << "->" << pair.to;
        EXPECT_FALSE(set->GetProperty(pair.from)->CopyTo(nullptr)) << pair.from;
    }
    EXPECT_STREQ("Кофе \"латте\" & <сливки>", item->GetName());
    EXPECT_EQ(-17, item->GetCount());
    EXPECT_EQ(-2000000000, item->GetSmall());
}

TEST_F(PropertySetTest, CopyToAnotherClassFailsOrThrows)
{
    SI<ISampleItem> item = FilledItem();
    SI<IClonable> clonable(item);
    // A property set of another length.
    EXPECT_FALSE(clonable->CopyTo(SI<ulmarsh::Interface>(item->GetChild())));
    // No property set at all, or nothing.
    try {
        clonable->CopyTo(SI<ulmarsh::Interface>());
        FAIL() << "no exception";
    } catch (const ulmarsh::CException& e) {
        EXPECT_EQ(-401, e.GetCode());
    }
}

TEST_F(PropertySetTest, CloneCreatesACopyThroughTheFactory)
{
    SI<ISampleItem> source = FilledItem();
    SI<ulmarsh::Interface> clone = SI<IClonable>(source)->Clone();
    SI<ISampleItem> copy(clone);
    ASSERT_NE(nullptr, copy.Get());
    EXPECT_NE(source.Get(), copy.Get());
    EXPECT_STREQ(source->GetName(), copy->GetName());
    EXPECT_EQ(12.25, copy->GetPrice());
    EXPECT_NE(source->GetChild(), copy->GetChild());
    EXPECT_STREQ("child", copy->GetChild()->GetLabel());
}

TEST_F(PropertySetTest, CloneWithoutASimilarObjectThrows)
{
    SI<ISampleItem> source = FilledItem();
    factory.failSimilar = true;
    try {
        SI<IClonable>(source)->Clone();
        FAIL() << "no exception";
    } catch (const ulmarsh::CException& e) {
        EXPECT_EQ(-401, e.GetCode());
    }
}

TEST_F(PropertySetTest, PropertySetPartReachesTheObject)
{
    SI<ISampleItem> item = NewItem();
    SI<IPropertySet> set(item);
    // QueryInterface answers from the object's parts.
    SI<ISampleItem> again(set.Get());
    EXPECT_EQ(item.Get(), again.Get());
    // AddRef and Release count on the object itself; the count they give is
    // taken while their own temporary reference is held.
    const int before = item->AddRef();
    item->Release();
    EXPECT_EQ(before + 1, set->AddRef());
    EXPECT_EQ(before, set->Release());
    EXPECT_EQ(before, item->AddRef());
    item->Release();
}

}  // namespace
}  // namespace props_test
