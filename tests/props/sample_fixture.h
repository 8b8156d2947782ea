// A fake factory that knows the sample classes, and helpers to make them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sample_item.h"
#include "smart_interface.h"
#include "support/XmlFakeFactory.h"
#include "wrapper.h"

namespace props_test {

class SampleTest : public ::testing::Test
{
protected:
    SampleTest()
    {
        factory.Add(CSampleItem::TypeId, CSampleItem::NAME, &ulmarsh::CreateObjectOf<CSampleItem>);
        factory.Add(CSampleChild::TypeId, CSampleChild::NAME, &ulmarsh::CreateObjectOf<CSampleChild>);
        factory.Add(CSampleBase::TypeId, CSampleBase::NAME, &ulmarsh::CreateObjectOf<CSampleBase>);
    }

    // A new sample item, its child created by its OnCreate.
    ulmarsh::SI<ISampleItem> NewItem()
    {
        ulmarsh::SI<ISampleItem> item;
        item.Attach(static_cast<ISampleItem*>(factory.CreateObject(CSampleItem::NAME, ISampleItem::IID, nullptr)));
        return item;
    }

    // An item with a value in every property.
    ulmarsh::SI<ISampleItem> FilledItem()
    {
        ulmarsh::SI<ISampleItem> item = NewItem();
        ulmarsh::SI<ISampleBase> base(item);
        base->SetCode("K-1");
        base->SetPartner(1234567890123LL);
        item->SetName("Кофе \"латте\" & <сливки>");
        item->SetCount(-17);
        item->SetSmall(-2000000000);
        item->SetAmount(-9000000000000000000LL);
        item->SetPrice(12.25);
        item->SetActive(true);
        item->GetChild()->SetLabel("child");
        item->GetChild()->SetRank(3);
        return item;
    }

    // The document object, with root name root and the cursor on it.
    ulmarsh::SI<ulmarsh::IXml> NewDocument(const char* text)
    {
        ulmarsh::SI<ulmarsh::IXml> xml;
        xml.Attach(factory.NewXml());
        if (text != nullptr) {
            EXPECT_EQ(0, xml->LoadFromString(text));
        }
        return xml;
    }

    test_support::CXmlFakeFactory factory;
};

// The cursor element's tag, from its stream form.
inline std::string CursorTag(ulmarsh::IXml* xml)
{
    const std::string text = xml->GetXmlText(2);
    return text.substr(1, text.find_first_of(" />", 1) - 1);
}

}  // namespace props_test
