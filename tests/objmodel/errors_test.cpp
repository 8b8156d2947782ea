// Error state, the framework exception and the smart interface pointer.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "exception.h"
#include "interface_impl.h"
#include "object.h"
#include "smart_interface.h"
#include "support/FakeFactory.h"
#include "support/FakeSysObject.h"
#include "support/ThreadLocale.h"
#include "test_interfaces.h"
#include "wrapper.h"

using namespace ulmarsh;
using namespace test_support;

namespace {

// Offers ITestA and not ITestB, which the tests below use to see a query for an interface fail.
class CPlain : public CObject, public CInterfaceImpl<ITestA>
{
public:
    explicit CPlain(ISysObject* node) : CObject(node), CInterfaceImpl<ITestA>(node) {}
    int Value() override { return 7; }
};

// Holds the only reference on a child object.
class CHolder : public CObject, public CInterfaceImpl<ITestA>
{
public:
    explicit CHolder(ISysObject* node) : CObject(node), CInterfaceImpl<ITestA>(node) {}
    int Value() override { return 100; }
    // Let go by the holder's destructor, so a reference to this field is no longer valid once the
    // holder's last reference is gone.
    SI<ITestA> child;
};

// Gives each test a fresh object with its node and factory. The tests call the object through the
// raw pointer, which stays valid because hold keeps a reference until TearDown.
class ErrorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = new CFakeFactory;
        node = factory->NewNode("Obj", nullptr);
        object = new CObjectWrapper<CPlain>(node);
        hold = SI<Interface>(Root(object));
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: the object first, then the node it was built on,
        // then the factory that made the node.
        hold.Release();
        node->Release();
        factory->Release();
    }
    // Reads the reference count without changing it: with n references, AddRef makes n + 1 and
    // Release returns n. The qualified names call CObject's own versions, not an override.
    int Count()
    {
        object->CObject::AddRef();
        return object->CObject::Release();
    }
    CFakeFactory* factory;
    CFakeSysObject* node;
    CObjectWrapper<CPlain>* object;
    SI<Interface> hold;
};

// The object keeps one current error, and its text is given out only for the code it was set with.
TEST_F(ErrorsTest, SetErrorFormatsAndAnswersOnlyItsOwnCode)
{
    // SetError returns the code it was given, so a method can set the error and return it in one
    // statement.
    EXPECT_EQ(-12, object->SetError(-12, "bad value %d", 42));
    EXPECT_STREQ("bad value 42", object->GetLastErrorText(-12));
    EXPECT_EQ(nullptr, object->GetLastErrorText(-13));
    EXPECT_EQ(nullptr, object->GetLastErrorText(0));
    // GetErrorText is a separate query: it gives nothing even for the code just set.
    EXPECT_EQ(nullptr, object->GetErrorText(-12));

    // A NULL format still sets the error. Its text is then empty, not NULL, so it can be told from
    // a code that does not match.
    EXPECT_EQ(-3, object->SetError(-3, nullptr));
    EXPECT_STREQ("", object->GetLastErrorText(-3));
    const std::string emptyFormat;
    // A format that is not a literal, on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    EXPECT_EQ(-6, object->SetError(-6, emptyFormat.c_str()));
#pragma GCC diagnostic pop
    EXPECT_STREQ("", object->GetLastErrorText(-6));
    // Long enough to show a cut if the text were formatted into a buffer of fixed size.
    const std::string longText(10000, 'x');
    object->SetError(-4, "%s", longText.c_str());
    EXPECT_EQ(longText, object->GetLastErrorText(-4)) << "no length limit";
}

// After two pushes the stack holds first and second, while third is current. Each pop replaces the
// current error with the top one, so third is lost, then second.
TEST_F(ErrorsTest, PushAndPopRestoreInStackOrder)
{
    object->SetError(-1, "first");
    object->PushError();
    EXPECT_STREQ("first", object->GetLastErrorText(-1)) << "push keeps the current error";
    object->SetError(-2, "second");
    object->PushError();
    object->SetError(-3, "third");
    object->PopError();
    EXPECT_STREQ("second", object->GetLastErrorText(-2));
    object->PopError();
    EXPECT_STREQ("first", object->GetLastErrorText(-1));
    EXPECT_EQ(nullptr, object->GetLastErrorText(-2));
    object->PopError();  // empty stack: nothing changes
    EXPECT_STREQ("first", object->GetLastErrorText(-1));

    // The interface works on the same stack as the object's own methods: it saves first, and its
    // pop brings first back over -9.
    SI<IPushError> pushError(Root(object));  // the same through the interface
    pushError->PushError();
    object->SetError(-9, "x");
    pushError->PopError();
    EXPECT_STREQ("first", object->GetLastErrorText(-1));
}

TEST_F(ErrorsTest, SetErrorFromExceptionTakesCodeAndDetail)
{
    try {
        // The text and the detail are told apart here: the object must end up with "detail here",
        // not with "text". Had nothing been thrown, the check after the catch would fail, as no
        // error would be set.
        ThrowException(-77, "text", "detail %s", "here");
    } catch (const CException& e) {
        EXPECT_EQ(-77, object->SetError(e));
    }
    EXPECT_STREQ("detail here", object->GetLastErrorText(-77));
}

// Whatever the host's locale, it receives an error text in the bytes the
// kit made it in: its UTF-8 texts, and the Windows-1251 bytes of the -401
// message and of the cardholder request's validation message.
class ErrorTextLocale : public ErrorsTest, public testing::WithParamInterface<const char*>
{};

TEST_P(ErrorTextLocale, KeepsItsBytes)
{
    // The locale object must stay in scope for the whole loop, so that the texts are formatted
    // under that locale.
    const test_support::CThreadLocale locale(GetParam());
    ASSERT_TRUE(locale.Made()) << GetParam();
    // Each text goes both ways into the error state: through the format, and as the detail of an
    // exception, which SetError takes over.
    for (const std::string& text : {std::string(kNullInterfaceMessage), std::string(kCardholderBothListsMessage1251),
                                    std::string("файл /а (") + test_support::kAccessDenied + ")"}) {
        object->SetError(-5, "%s", text.c_str());
        EXPECT_EQ(text, object->GetLastErrorText(-5));
        object->SetError(CException(-6, "", text));
        EXPECT_EQ(text, object->GetLastErrorText(-6));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ErrorTextLocale, testing::Values(kToolLocale, kHostLocale, "C"));

struct WhatCase
{
    const char* text;
    const char* detail;  // already formatted; NULL for a NULL format
    const char* what;
};

// GoogleTest finds this by the parameter's type, so it stays in the same namespace. A NULL char
// pointer must not be written to a stream, hence the word NULL.
void PrintTo(const WhatCase& c, std::ostream* out)
{
    std::ostream& os = *out;
    os << (c.text ? c.text : "NULL") << " / " << (c.detail ? c.detail : "NULL");
}


class ExceptionWhatTest : public ::testing::TestWithParam<WhatCase>
{};

// Caught as std::runtime_error to show that callers who know only the standard type get the full
// message; the cast then reaches the code and the parts.
TEST_P(ExceptionWhatTest, WhatIsTextThenDetailInBrackets)
{
    const WhatCase& c = GetParam();
    try {
        if (c.detail)
            ThrowException(-5, c.text, "%s", c.detail);
        else
            ThrowException(-5, c.text, nullptr);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(c.what, e.what());
        const CException* ce = dynamic_cast<const CException*>(&e);
        ASSERT_NE(nullptr, ce);
        EXPECT_EQ(-5, ce->GetCode());
        // A NULL text or detail is kept as an empty string, so what() always has its brackets,
        // with two blanks between them when there is no detail.
        EXPECT_EQ(std::string(c.detail ? c.detail : ""), ce->GetDetail());
        EXPECT_EQ(std::string(c.text ? c.text : ""), ce->GetText());
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ExceptionWhatTest,
                         ::testing::Values(WhatCase{nullptr, nullptr, " [  ] "},
                                           WhatCase{"Ошибка", nullptr, "Ошибка [  ] "},
                                           WhatCase{"Ошибка", "файл a.xml", "Ошибка [ файл a.xml ] "},
                                           WhatCase{nullptr, "", " [  ] "}));

// Windows-1251 takes one byte for a character and UTF-8 at least one, so a buffer of the input's
// size is enough. For "Ж", two bytes go in, one comes out, and the unused one is cut off by the
// resize.
std::string ToWindows1251(const std::string& utf8)
{
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(SmartInterface, EmptyPointerThrowsMinus401InWindows1251)
{
    SI<ITestA> empty;
    try {
        // The exception comes from the arrow operator, before any method is entered.
        empty->Value();
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(-401, e.GetCode());
        const std::string message =
            ToWindows1251("попытка вызова метода для интерфейса равного NULL либо неверный тип объекта");
        EXPECT_EQ(message, e.GetText());
        EXPECT_EQ(message + " [  ] ", e.what());
        EXPECT_EQ("", e.GetDetail());
    }
}

TEST_F(ErrorsTest, ConstructionQueriesAndTakeOverReleases)
{
    // The cast gives the NULL a type that the constructor can take; with takeOver set there is
    // still nothing to release.
    SI<ITestA> none(static_cast<Interface*>(nullptr), true);
    EXPECT_EQ(nullptr, none.Get());

    const int before = Count();
    {
        SI<ITestA> a(Root(object));
        EXPECT_EQ(before + 1, Count());
        EXPECT_EQ(7, a->Value());
        // The object has no ITestB, so noB stays empty and holds no reference. The count is back
        // at its old value once the block ends.
        SI<ITestB> noB(a);
        EXPECT_EQ(nullptr, noB.Get());
    }
    EXPECT_EQ(before, Count());

    {
        // GetInterface gives the caller a reference, which takeOver hands back.
        SI<ITestB> foreign(static_cast<CObject*>(object)->CInterfaceImpl<IObject>::GetInterface(), true);
        // The query failed, yet the reference that was handed over must still be released, or the
        // count below would be one too high.
        EXPECT_EQ(nullptr, foreign.Get());
    }
    EXPECT_EQ(before, Count());
}

TEST_F(ErrorsTest, AssigningTheSamePointerKeepsTheCount)
{
    SI<ITestA> a(Root(object));
    SI<ITestA> b(Root(object));
    const int before = Count();
    // Assigning a pointer to itself must neither drop the object nor add a reference. The next
    // assignment differs in that two pointers each hold a reference of their own to the same
    // object.
    a = a;
    EXPECT_EQ(before, Count());
    a = b;
    EXPECT_EQ(before, Count());
    a.Attach(nullptr);
    EXPECT_EQ(before - 1, Count());
    // Release returns the references left: of the count taken before, a has given up one and b now
    // gives up the second.
    EXPECT_EQ(before - 2, b.Release());
    EXPECT_EQ(0, b.Release()) << "an empty pointer releases nothing";
}

TEST_F(ErrorsTest, CreateThroughTheParentsFactory)
{
    // The factory maps the name Child to the class id and the id to the function that creates the
    // object; Create needs both steps.
    factory->RegisterClass("5E000000-0000-4000-8000-000000000005", &CreateObjectOf<CPlain>);
    factory->Configure("Child", "5E000000-0000-4000-8000-000000000005");
    SI<IObject> parent(Root(object));
    SI<ITestA> child;
    ASSERT_TRUE(child.Create("Child", parent));
    EXPECT_EQ(7, child->Value());
    EXPECT_EQ(static_cast<IObject*>(node), SI<IObject>(child)->GetParent()) << "created under the parent's node";
    // A failed Create returns false and leaves the pointer empty; the child made above is not
    // kept.
    EXPECT_FALSE(child.Create("Unknown", parent));
    EXPECT_EQ(nullptr, child.Get()) << "the old object was released first";
    try {
        // A missing parent is no ordinary failure: it throws the same code as a call through an
        // empty pointer.
        child.Create("Child", nullptr);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(-401, e.GetCode());
    }
}

// The pointer assigned is reachable only through the object being let go:
// the new reference must be taken first (ASan reports the other order).
TEST_F(ErrorsTest, AssignmentTakesTheNewReferenceFirst)
{
    CFakeSysObject* holderNode = factory->NewNode("Holder", nullptr);
    // With takeOver set the pointer adopts the creation's reference instead of adding one, so
    // letting go of p destroys the holder.
    SI<ITestA> p(CreateObjectOf<CHolder>(holderNode), true);  // the holder's only reference
    holderNode->Release();
    CHolder* holder = static_cast<CHolder*>(p.Get());
    holder->child = SI<ITestA>(Root(object));
    const int before = Count();
    // Here p drops the holder's last reference, and the holder's child goes with it. The raw
    // holder pointer must not be used after this line. The count stays the same: p adds one
    // reference and the destroyed child gives one back.
    p = holder->child;
    EXPECT_EQ(7, p->Value());
    EXPECT_EQ(before, Count()) << "one reference moved from the holder to p";
}

}  // namespace
