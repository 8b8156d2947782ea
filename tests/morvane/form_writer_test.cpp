// An object's form written into a plain form and printed from it: byte for
// byte the document the factory's document object prints, as stored rows
// hold it.
#include <string>

#include <log4cplus/logger.h>

#include "MorvaneXml.h"
#include "auth_request_interface.h"
#include "cheque_item_interface.h"
#include "common/form_element.h"
#include "form_writer.h"
#include "saved_form.h"

using ulmarsh::ISerializible2Xml;
using ulmarsh::SI;

namespace {

class FormWriter : public MorvaneXmlKit
{
protected:
    std::string Written(const char* element, ISerializible2Xml* object, int flags)
    {
        CFormElement root;
        ulmarsh::CFormWriter form(root);
        if (!ulmarsh::SaveObjectForm(log4cplus::Logger::getInstance("test"), &form, element, object, flags))
            return "(not written)";
        return PrintDocument(root);
    }
};

class EveryClassAndFlags : public FormWriter, public ::testing::WithParamInterface<std::tuple<const char*, int>>
{};

TEST_P(EveryClassAndFlags, PrintsTheDocumentTheFactoryPrints)
{
    const char* name = std::get<0>(GetParam());
    const int flags = std::get<1>(GetParam());
    SI<ISerializible2Xml> object = Restore(Golden(std::string(name) + ".xml"));
    ASSERT_NE(nullptr, object.Get());
    EXPECT_EQ(Save(name, object.Get(), flags), Written(name, object.Get(), flags));
}

INSTANTIATE_TEST_SUITE_P(Morvane, EveryClassAndFlags,
                         ::testing::Combine(::testing::ValuesIn(kRequestAndResponseClasses),
                                            ::testing::Values(0, kLoggedForm, kNoEnvelope)));

// A nested object's form is copied through its text, as the document object
// copies it: texts with references, markup and controls read back the same.
TEST_F(FormWriter, NestedTextsReadBackAsTheDocumentObjectReadsThem)
{
    for (const char* product : {"a&#x41;b", "&#x416;", "<&>\"'", "\x01\t\n", "Хлеб &#1061;", "&#"}) {
        SI<loyalty::IAuthRequest> request = host.Create<loyalty::IAuthRequest>("AuthRequest");
        SI<loyalty::IChequeItem> item = host.Create<loyalty::IChequeItem>("ChequeItem");
        item->SetProduct(product);
        request->GetCheque()->Add(item.Get());
        SI<ISerializible2Xml> object(request);
        EXPECT_EQ(Save("OperationRequest", object.Get()), Written("OperationRequest", object.Get(), 0)) << product;
    }
}

}  // namespace
