// Copies and clones of the requests and responses: equal to their source in
// every property (their stored forms), independent of it, and the lists a
// copy's OnCreate made filled in place or, when they hold something already,
// replaced.
#include <string>
#include <vector>

#include "MorvaneXml.h"
#include "auth_request_interface.h"
#include "cheque_item_interface.h"
#include "clonable_interface.h"
#include "object_property.h"
#include "property_set_interface.h"
#include "property_wrapper.h"
#include "sys_object_interface.h"

using ulmarsh::Interface;
using ulmarsh::IObjectCollection;
using ulmarsh::ISerializible2Xml;
using ulmarsh::SI;

namespace {

class Clones : public MorvaneXmlKit
{
protected:
    // A request whose cheque holds item, one "Хлеб" of its own.
    SI<loyalty::IAuthRequest> RequestHolding(SI<loyalty::IChequeItem>& item)
    {
        SI<loyalty::IAuthRequest> request = host.Create<loyalty::IAuthRequest>("AuthRequest");
        item = host.Create<loyalty::IChequeItem>("ChequeItem");
        item->SetProduct("Хлеб");
        request->GetCheque()->Add(item.Get());
        return request;
    }
};

// The lists an object holds in its properties, those of its embedded parts
// included, in property order.
void AddLists(const ulmarsh::PropertyList& properties, std::vector<IObjectCollection*>& lists)
{
    for (ulmarsh::IProperty* property : properties) {
        if (auto* child = dynamic_cast<ulmarsh::CObjectPropertyBase*>(property)) {
            SI<IObjectCollection> list(child->GetChild());
            if (list.Get() != nullptr) lists.push_back(list.Get());
        } else if (auto* embedded = dynamic_cast<ulmarsh::CEmbeddedProperty*>(property)) {
            AddLists(embedded->GetEmbeddedProperties().GetProperties(), lists);
        }
    }
}

std::vector<IObjectCollection*> Lists(Interface* object)
{
    SI<ulmarsh::IPropertySet> set(object);
    ulmarsh::PropertyList properties;
    for (unsigned i = 0; i < set->GetCount(); ++i) properties.push_back(set->GetProperty(i));
    std::vector<IObjectCollection*> lists;
    AddLists(properties, lists);
    return lists;
}

class EveryRequestAndResponse : public Clones, public ::testing::WithParamInterface<const char*>
{};

// A configured object copied from a filled one, then cloned: all three save
// the same form; the clone's lists and entries are its own, of the copy's
// configured names and classes, so that emptying them leaves the others
// whole.
TEST_P(EveryRequestAndResponse, CopyAndCloneEqualTheSourceAndStandAlone)
{
    const char* name = GetParam();
    SI<ISerializible2Xml> source = Restore(Golden(std::string(name) + ".xml"));
    ASSERT_NE(nullptr, source.Get());
    SI<Interface> copy = host.Create<Interface>(name);
    ASSERT_NE(nullptr, copy.Get());
    ASSERT_TRUE(SI<ulmarsh::IClonable>(source)->CopyTo(copy));
    const std::string form = Save(name, source.Get());
    EXPECT_EQ(form, Save(name, SI<ISerializible2Xml>(copy).Get()));

    SI<Interface> clone = SI<ulmarsh::IClonable>(copy)->Clone();
    ASSERT_NE(nullptr, clone.Get());
    EXPECT_EQ(form, Save(name, SI<ISerializible2Xml>(clone).Get()));
    EXPECT_STREQ(name, SI<ulmarsh::IObject>(clone)->GetConfigName());
    EXPECT_STREQ(SI<ulmarsh::IObject>(copy)->GetClassId(), SI<ulmarsh::IObject>(clone)->GetClassId());

    const std::vector<IObjectCollection*> copied = Lists(copy.Get());
    const std::vector<IObjectCollection*> cloned = Lists(clone.Get());
    ASSERT_EQ(copied.size(), cloned.size());
    for (size_t i = 0; i < cloned.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(copied[i], cloned[i]);
        EXPECT_STREQ(SI<ulmarsh::IObject>(copied[i])->GetConfigName(),
                     SI<ulmarsh::IObject>(cloned[i])->GetConfigName());
        EXPECT_STREQ(SI<ulmarsh::IObject>(copied[i])->GetClassId(), SI<ulmarsh::IObject>(cloned[i])->GetClassId());
        ASSERT_EQ(copied[i]->GetCount(), cloned[i]->GetCount());
        for (int at = 0; at < cloned[i]->GetCount(); ++at) {
            EXPECT_NE(copied[i]->GetAt(at), cloned[i]->GetAt(at));
        }
        cloned[i]->Clear();
    }
    EXPECT_EQ(form, Save(name, SI<ISerializible2Xml>(copy).Get()));
    EXPECT_EQ(form, Save(name, source.Get()));
    EXPECT_EQ(0, log.Count("", ulmarsh::LOG_ERR)) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Clones, EveryRequestAndResponse, ::testing::ValuesIn(kRequestAndResponseClasses));

// The empty lists a configured target's OnCreate made take clones of the
// source's entries, in the target's hands (the target is their parent); a
// clone's lists are so filled too.
TEST_F(Clones, EmptyListsOfTheTargetAreFilledInPlace)
{
    SI<loyalty::IChequeItem> item;
    SI<loyalty::IAuthRequest> source = RequestHolding(item);

    SI<loyalty::IAuthRequest> target = host.Create<loyalty::IAuthRequest>("AuthRequest");
    const std::vector<IObjectCollection*> made = Lists(target.Get());
    ASSERT_FALSE(made.empty());
    ASSERT_TRUE(SI<ulmarsh::IClonable>(source)->CopyTo(SI<Interface>(target)));
    EXPECT_EQ(made, Lists(target.Get()));
    ASSERT_EQ(1, target->GetCheque()->GetCount());
    EXPECT_NE(item.Get(), SI<loyalty::IChequeItem>(target->GetCheque()->GetAt(0)).Get());
    EXPECT_STREQ("Хлеб", SI<loyalty::IChequeItem>(target->GetCheque()->GetAt(0))->GetProduct());

    SI<loyalty::IAuthRequest> clone(SI<ulmarsh::IClonable>(source)->Clone());
    ASSERT_NE(nullptr, clone.Get());
    // A parent is an object's configuration node.
    const SI<ulmarsh::ISysObject> node(clone);
    for (IObjectCollection* list : Lists(clone.Get()))
        EXPECT_EQ(static_cast<ulmarsh::IObject*>(node.Get()), SI<ulmarsh::IObject>(list)->GetParent());
    ASSERT_EQ(1, clone->GetCheque()->GetCount());
    EXPECT_STREQ("Хлеб", SI<loyalty::IChequeItem>(clone->GetCheque()->GetAt(0))->GetProduct());
}

// A list the target holds with entries of its own, or one the source holds
// too, is not written into: the target gets a clone in its place, and
// whoever else holds the list keeps it as it was.
TEST_F(Clones, AListInUseIsReplacedNotFilled)
{
    SI<loyalty::IChequeItem> item;
    SI<loyalty::IAuthRequest> source = RequestHolding(item);

    SI<loyalty::IAuthRequest> used = host.Create<loyalty::IAuthRequest>("AuthRequest");
    SI<IObjectCollection> kept(used->GetCheque());
    kept->Add(host.Create<Interface>("ChequeItem").Get());
    SI<IObjectCollection> shared(used->GetPayment());
    source->SetPayment(shared.Get());
    ASSERT_TRUE(SI<ulmarsh::IClonable>(source)->CopyTo(SI<Interface>(used)));

    EXPECT_NE(kept.Get(), used->GetCheque());
    EXPECT_EQ(1, kept->GetCount());
    ASSERT_EQ(1, used->GetCheque()->GetCount());
    EXPECT_STREQ("Хлеб", SI<loyalty::IChequeItem>(used->GetCheque()->GetAt(0))->GetProduct());
    EXPECT_NE(item.Get(), SI<loyalty::IChequeItem>(used->GetCheque()->GetAt(0)).Get());
    // The source's own list is cloned, not shared.
    EXPECT_NE(shared.Get(), used->GetPayment());
    EXPECT_EQ(shared.Get(), source->GetPayment());
}

}  // namespace
