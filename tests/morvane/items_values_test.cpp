// What the items hold beyond plain values: clones that own copies of the
// whole tree below them, the cheque position's versions over one set of
// values, and the extension's parameter list.
#include <string>

#include "MorvaneKit.h"
#include "cheque_item_attr_interface.h"
#include "cheque_item_interface.h"
#include "clonable_interface.h"
#include "cond_rule_interface.h"
#include "deal_type_interface.h"
#include "disc_rule_interface.h"
#include "exception.h"
#include "extension_interface.h"

using ulmarsh::IObjectCollection;
using ulmarsh::SI;

namespace {

class ItemValues : public MorvaneKit
{
protected:
    template <class I>
    SI<I> Clone(I* object)
    {
        return SI<I>(SI<ulmarsh::IClonable>(object)->Clone());
    }
};

TEST_F(ItemValues, ChequeItemClonesItsAttributes)
{
    SI<loyalty::IChequeItem> item = host.Create<loyalty::IChequeItem>("ChequeItem");
    ASSERT_NE(nullptr, item.Get());
    item->SetProduct("4600000000001");
    item->SetPosition(3);
    SI<loyalty::IChequeItemAttr> attribute = host.Create<loyalty::IChequeItemAttr>("ChequeItemAttr");
    attribute->SetName("цвет");
    attribute->SetValue("красный");
    item->GetChequeItemAttr()->Add(attribute.Get());

    SI<loyalty::IChequeItem> clone = Clone(item.Get());
    ASSERT_NE(nullptr, clone.Get());
    EXPECT_EQ(3, clone->GetPosition());
    IObjectCollection* attributes = clone->GetChequeItemAttr();
    ASSERT_NE(item->GetChequeItemAttr(), attributes);
    ASSERT_EQ(1, attributes->GetCount());
    SI<loyalty::IChequeItemAttr> copied(attributes->GetAt(0));
    EXPECT_NE(attribute.Get(), copied.Get());
    copied->SetValue("синий");
    EXPECT_STREQ("красный", attribute->GetValue());

    // The oldest version reaches the same values.
    SI<loyalty::IChequeItem_1_8> old(item);
    old->SetAmount(1250);
    EXPECT_EQ(1250, item->GetAmount());
    EXPECT_STREQ("4600000000001", old->GetProduct());
}

TEST_F(ItemValues, DealTypeClonesItsRuleTree)
{
    SI<loyalty::IDealType> dealType = host.Create<loyalty::IDealType>("DealType");
    SI<loyalty::ICondRule> condition = host.Create<loyalty::ICondRule>("ConditionRule");
    SI<loyalty::IDiscRule> discount = host.Create<loyalty::IDiscRule>("DiscountRule");
    SI<loyalty::IProductGroup> group = host.Create<loyalty::IProductGroup>("ProductGroup");
    SI<loyalty::ICalcParams> params = host.Create<loyalty::ICalcParams>("CalcParams");
    ASSERT_TRUE(dealType.Get() && condition.Get() && discount.Get() && group.Get() && params.Get());
    group->GetProducts()->Add("4600000000001");
    SI<ulmarsh::IStringPair> classifier = host.Create<ulmarsh::IStringPair>("Classifier");
    classifier->SetName("brand");
    group->GetClassifiers()->Add(classifier.Get());
    params->SetPercent(-2147483647 - 1);
    condition->SetProdGrp(group.Get());
    discount->SetCalcParams(params.Get());
    dealType->GetCondRules()->Add(condition.Get());
    dealType->GetDiscRules()->Add(discount.Get());

    SI<loyalty::IDealType> clone = Clone(dealType.Get());
    ASSERT_NE(nullptr, clone.Get());
    SI<loyalty::ICondRule> clonedCondition(clone->GetCondRules()->GetAt(0));
    SI<loyalty::IDiscRule> clonedDiscount(clone->GetDiscRules()->GetAt(0));
    ASSERT_TRUE(clonedCondition.Get() && clonedDiscount.Get());
    EXPECT_NE(condition.Get(), clonedCondition.Get());
    loyalty::IProductGroup* clonedGroup = clonedCondition->GetProdGrp();
    ASSERT_NE(nullptr, clonedGroup);
    EXPECT_NE(group.Get(), clonedGroup);
    EXPECT_NE(group->GetProducts(), clonedGroup->GetProducts());
    EXPECT_STREQ("4600000000001", clonedGroup->GetProducts()->GetAt(0));
    ASSERT_EQ(1, clonedGroup->GetClassifiers()->GetCount());
    EXPECT_NE(classifier.Get(), SI<ulmarsh::IStringPair>(clonedGroup->GetClassifiers()->GetAt(0)).Get());
    ASSERT_NE(nullptr, clonedDiscount->GetCalcParams());
    EXPECT_NE(params.Get(), clonedDiscount->GetCalcParams());
    EXPECT_EQ(-2147483647 - 1, clonedDiscount->GetCalcParams()->GetPercent());
    EXPECT_EQ(nullptr, clonedDiscount->GetProdGrp());

    clonedGroup->GetProducts()->Add("more");
    EXPECT_EQ(1, group->GetProducts()->GetCount());
}

TEST_F(ItemValues, ExtensionParameters)
{
    SI<loyalty::IExtension> extension = host.Create<loyalty::IExtension>("Extension");
    ASSERT_NE(nullptr, extension.Get());
    EXPECT_EQ(0, extension->GetParamCount());
    EXPECT_EQ(nullptr, extension->GetParam("a"));
    EXPECT_EQ(nullptr, extension->GetParam(nullptr));

    extension->AddParam("a", "1");
    extension->AddParam("a", "2");
    extension->AddParam(nullptr, nullptr);
    EXPECT_EQ(3, extension->GetParamCount());
    EXPECT_STREQ("1", extension->GetParam("a"));
    EXPECT_STREQ("2", extension->GetParamValue(1));
    EXPECT_STREQ("", extension->GetParamName(2));
    EXPECT_STREQ("", extension->GetParam(""));
    EXPECT_EQ(nullptr, extension->GetParam("A"));
    EXPECT_EQ(nullptr, extension->GetParam("a "));
    for (int outside : {-1, 3}) {
        try {
            extension->GetParamName(outside);
            ADD_FAILURE() << "no exception for " << outside;
        } catch (const ulmarsh::CException& e) {
            EXPECT_EQ(ulmarsh::kErrNullInterface, e.GetCode());
        }
    }

    // An entry that is no string pair.
    extension->GetParams()->Add(host.Create<ulmarsh::Interface>("String").Get());
    EXPECT_THROW(extension->GetParam("missing"), ulmarsh::CException);

    extension->ClearParams();
    EXPECT_EQ(0, extension->GetParamCount());
    EXPECT_EQ(nullptr, extension->GetParam("a"));

    // Without a list every parameter operation reports it.
    extension->SetParams(nullptr);
    EXPECT_THROW(extension->ClearParams(), ulmarsh::CException);
    EXPECT_THROW(extension->GetParamValue(0), ulmarsh::CException);
}

}  // namespace
