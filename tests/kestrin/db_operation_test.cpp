// The stored operation and the reverse response as the store, the engine and
// the scripts see them.
#include <initializer_list>
#include <string>

#include "StoreTest.h"
#include "clonable_interface.h"
#include "oper_lock_interface.h"
#include "python_object_interface.h"
#include "reverse_response_interface.h"
#include "serializible2xml_interface.h"
#include "xml_interface.h"

namespace kestrin_test {
namespace {

using ulmarsh::SI;

// Stands in for the script binder: Bind records what ExportToScript hands over and answers 7, so a
// test can tell that the result came from Bind. The object lives on the test's stack, so AddRef
// and Release count nothing and never delete it.
class Binder : public IScriptBinder
{
public:
    ulmarsh::Interface* QueryInterface(const char*) override { return nullptr; }
    int Release() override { return 1; }
    int AddRef() override { return 1; }
    int Bind(ulmarsh::Interface* object, const char* interfaceId, const char* typeName) override
    {
        bound = object;
        id = interfaceId;
        type = typeName;
        return 7;
    }
    // Kept without a reference of its own, so it is good only while the test still holds the
    // exported object. The two names are copied into strings and do not depend on the caller's
    // buffers.
    ulmarsh::Interface* bound = nullptr;
    std::string id;
    std::string type;
};

using DbOperation = StoreTest;

TEST_F(DbOperation, StartsEmptyWithTheDefaultCause)
{
    Operation operation = m_host->Create<loyalty::IDbOperation>("DbOperation");
    ASSERT_TRUE(operation.Get());
    EXPECT_EQ(0, operation->GetROWID());
    // The OR is zero only when all five values are zero, since a bit set in one of them, negative
    // codes included, survives. A failure here does not say which field was set.
    EXPECT_EQ(0, operation->GetErrorCode() | operation->GetExtendedErrorCode() | operation->GetForceFlag() |
                     operation->GetReverseErrorCode() | operation->GetChequeIsOpen());
    EXPECT_STREQ("", operation->GetOperType());
    EXPECT_STREQ("", operation->GetStatus());
    EXPECT_STREQ("", operation->GetReverseDateTime());
    EXPECT_STREQ("", operation->GetChequeID());
    EXPECT_STREQ("Qor", operation->GetReverseCause());
    EXPECT_EQ(nullptr, operation->GetRequest());
    EXPECT_EQ(nullptr, operation->GetResponse());
    // Lock identifier 0 means that the operation holds no lock; LockLivesWhileAnyHolderDoes reads
    // it the same way.
    EXPECT_EQ(0, SI<IOperLock>(operation)->GetLockID().GetID());
    // Nothing to ask for an identifier: the framework's -401.
    try {
        operation->GetID();
        ADD_FAILURE() << "GetID without a request";
    } catch (const ulmarsh::CException& e) {
        EXPECT_EQ(-401, e.GetCode());
    }
    EXPECT_FALSE(SI<ulmarsh::ISerializible2Xml>(operation).Get());
}

TEST_F(DbOperation, EmptyCauseIsTheDefault)
{
    Operation operation = m_host->Create<loyalty::IDbOperation>("DbOperation");
    // The order matters. "User" goes first so that the empty string has to replace a cause that is
    // not the default, and "Qor2" goes last to show that a cause merely beginning with the default
    // is kept whole.
    for (const char* cause : std::initializer_list<const char*>{"User", "", nullptr, "Qor2"}) {
        operation->SetReverseCause(cause);
        // The null test must come first, because the second half reads the first character.
        const std::string expected = cause == nullptr || *cause == '\0' ? "Qor" : cause;
        EXPECT_EQ(expected, operation->GetReverseCause());
    }
}

TEST_F(DbOperation, ThreeVersionsShowOneObject)
{
    Operation operation = m_host->Create<loyalty::IDbOperation>("DbOperation");
    operation->SetROWID(42);
    operation->SetStatus("Delayed");
    operation->SetReverseCause("User");
    // Values written through the newest interface are read through the two older ones, and the
    // error code then goes the opposite way, so a version keeping its own copy of the fields would
    // fail in one direction or the other.
    SI<loyalty::IDbOperation_V1> first(operation);
    SI<loyalty::IDbOperation_V2> second(operation);
    ASSERT_TRUE(first.Get() && second.Get());
    EXPECT_EQ(42, first->GetROWID());
    EXPECT_STREQ("Delayed", second->GetStatus());
    EXPECT_STREQ("User", second->GetReverseCause());
    first->SetErrorCode(-598);
    EXPECT_EQ(-598, operation->GetErrorCode());
}

TEST_F(DbOperation, ScriptsSeeTheNewestInterface)
{
    Operation operation = m_host->Create<loyalty::IDbOperation>("DbOperation");
    SI<IPythonObject> python(operation);
    ASSERT_TRUE(python.Get());
    Binder binder;
    EXPECT_EQ(7, python->ExportToScript(&binder));
    // Both sides are compared as the base Interface pointer, because Bind receives the object as
    // that type.
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(operation.Get()), binder.bound);
    // The identifier carries the version, 1.11, while the type name shown to scripts does not.
    EXPECT_EQ("loyalty::IOperation_1.11", binder.id);
    EXPECT_EQ("loyalty::IDbOperation *", binder.type);

    SI<IPythonObject> reverse(m_host->Create<loyalty::IReverseResponse>("ReverseResponse"));
    ASSERT_TRUE(reverse.Get());
    // The same binder serves again: Bind overwrites the earlier names, so the next two checks see
    // only this export.
    EXPECT_EQ(7, reverse->ExportToScript(&binder));
    EXPECT_EQ("loyalty::IReverseResponse", binder.id);
    EXPECT_EQ("loyalty::IReverseResponse *", binder.type);
}

// Copies of one holder keep the rows taken until the last one goes; a clone
// takes the data and leaves the lock behind.
TEST_F(DbOperation, LockLivesWhileAnyHolderDoes)
{
    Store store = Open();
    Exec("INSERT INTO ALL_OPERATIONS (ID, Status, LockID) VALUES ('x', 'NeedReverse', 0)");
    Operation first;
    ASSERT_EQ(1, store->SelectByID("x", first, 1, false));
    // The row went in with LockID 0, so an identifier other than 0 comes from the select that took
    // it. It is kept as a plain number, which holds nothing and can still be asked about after the
    // holders are gone.
    const int lockId = SI<IOperLock>(first)->GetLockID().GetID();
    ASSERT_NE(0, lockId);
    const std::string isLocked = "SELECT islocked(" + std::to_string(lockId) + ")";

    Operation second = m_host->Create<loyalty::IDbOperation>("DbOperation");
    // Hands the same lock to an unrelated operation, which makes two holders for the releases
    // below.
    SI<IOperLock>(second)->SetLockID(SI<IOperLock>(first)->GetLockID());
    Operation clone(SI<ulmarsh::IClonable>(first)->Clone());
    ASSERT_TRUE(clone.Get());
    EXPECT_EQ(first->GetROWID(), clone->GetROWID());
    EXPECT_STREQ("NeedReverse", clone->GetStatus());
    EXPECT_EQ(0, SI<IOperLock>(clone)->GetLockID().GetID());

    first.Release();
    EXPECT_EQ("1", Query(isLocked));
    // The clone is still alive here, so the 0 that follows also proves that it never shared the
    // lock.
    second.Release();
    EXPECT_EQ("0", Query(isLocked));
}

TEST_F(DbOperation, ReverseResponseComesBackFromXml)
{
    SI<loyalty::IReverseResponse> response = m_host->Create<loyalty::IReverseResponse>("ReverseResponse");
    ASSERT_TRUE(response.Get());
    EXPECT_STREQ("", response->GetChequeMessage());
    response->SetChequeMessage("Отмена чека № 5");
    SI<ulmarsh::IXml> xml;
    xml.Attach(Factory()->SaveObjectToXml("OperationResponse", SI<ulmarsh::ISerializible2Xml>(response), 0));
    ASSERT_TRUE(xml.Get());
    const std::string text = xml->GetXmlText(0);
    EXPECT_NE(std::string::npos, text.find("414DECF7-DEB4-40b2-94DE-8FC254500295")) << text;
    // The restore is given only the XML and no type name, so the saved text has to be enough to
    // recreate the object.
    SI<loyalty::IReverseResponse> restored(Factory()->RestoreObjectFromXml(xml.Get(), nullptr), true);
    ASSERT_TRUE(restored.Get());
    EXPECT_STREQ("Отмена чека № 5", restored->GetChequeMessage());
    // The message was not empty before this call, so the check below shows that null clears it,
    // and that the getter then gives an empty string and not a null pointer.
    response->SetChequeMessage(nullptr);
    EXPECT_STREQ("", response->GetChequeMessage());
}

}  // namespace
}  // namespace kestrin_test
