// The documented failures of the engine's operations: their codes, their
// detail texts and what each leaves behind.
#include <functional>
#include <string>

#include "EngineTest.h"
#include "log_levels.h"
#include "object_collection_interface.h"

namespace kestrin_test {
namespace {

TEST_F(EngineTest, BeforeInitEveryOperationAnswers595AndSendsNothing)
{
    // Undoes the fixture's initialisation, which is how the test gets a core that is not ready. If
    // that fails, the assertion ends the test, because the codes below would mean nothing.
    ASSERT_EQ(0, core->UnInit());
    const auto request = Purchase("C");
    EXPECT_EQ(-595, core->AuthPoints(request, NewResponse(), 0, ""));
    EXPECT_STREQ("", core->GetLastErrorText(-595));
    EXPECT_EQ(-595, core->Reverse(Transaction("T-1"), 0));
    EXPECT_EQ(-595, core->GetInfo(request, NewResponse()));
    EXPECT_EQ(-595, core->CommitOfflineOperations());
    EXPECT_EQ(-595, core->CloseCheque("C1"));
    EXPECT_TRUE(centre.calls.empty());
}

TEST_F(EngineTest, ArgumentsRefusedWith590AndTheirDetail)
{
    const auto request = Purchase("C");
    const auto response = NewResponse();
    struct Case
    {
        const char* what;
        int result;
        const char* detail;
    };
    // The calls run here, from top to bottom, while the array is being filled. By the time the
    // loop starts all five have finished, which is why the detail read after it belongs to mode 7.
    // The fourth case passes a response where a request belongs, as an object that does not offer
    // ITransaction.
    const Case cases[] = {
        {"no request", core->AuthPoints(nullptr, response, 0, ""), "Обязательный параметр функции равен NULL"},
        {"no response", core->Refund(RefundOf("C"), nullptr, 0, ""), "Обязательный параметр функции равен NULL"},
        {"no transaction", core->Reverse(nullptr, 0), "Обязательный параметр функции равен NULL"},
        {"request without transaction", core->GetInfo(response.Get(), NewResponse()),
         "Интерфейс ITransaction не поддеживается "},
        {"reverse mode", core->Reverse(Transaction("T-1"), 7), "Недопустимое значнение параметра nFlags = 7"},
    };
    for (const Case& c : cases) {
        // All the cases expect the same code, so the trace is what names the one that failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(-590, c.result);
    }
    // Each call leaves its own detail; the last one is readable now.
    EXPECT_STREQ("Недопустимое значнение параметра nFlags = 7", core->GetLastErrorText(-590));
    EXPECT_EQ(0, Count());
    EXPECT_TRUE(centre.calls.empty());
}

TEST_F(EngineTest, UnknownModeLeavesTheResponseLinkedTheRequestResetAndNoRow)
{
    const auto request = Purchase("C");
    // Copied into a string before the call, because the call gives the request another identifier
    // and the old one is needed for both comparisons below.
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();
    const auto response = NewResponse();
    // A value other than the expected -1, so that the reset of the response can be seen.
    response->SetStatus(5);

    EXPECT_EQ(-590, core->AuthPoints(request, response, 4, "C1"));

    // GetLastErrorText gives the detail left by the failing call, GetErrorText the general text
    // that belongs to the code.
    EXPECT_STREQ("Недопустимое значнение параметра nFlags = 4", core->GetLastErrorText(-590));
    EXPECT_STREQ("Неверное значение аргумента", core->GetErrorText(-590));
    EXPECT_EQ(-1, response->GetStatus());
    ASSERT_TRUE(response->GetTransaction() != nullptr);
    EXPECT_EQ(id, response->GetTransaction()->GetID());
    // The request now carries a new identifier, so sending it again would be a different operation
    // from the one linked to the response.
    EXPECT_NE(id, Object<loyalty::ITransaction>(request)->GetID());
    EXPECT_EQ(0, Count());
}

TEST_F(EngineTest, ClosedChequeRefusesNewOperationsWith429)
{
    Stored("Authorized", "C1");
    ASSERT_EQ(0, core->CloseCheque("C1"));

    // Mode 0 goes online and mode 1 keeps the operation offline. Both are refused at once, so the
    // commit below finds nothing to store and the count stays at the one row made at the start.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(-429, core->AuthPoints(Purchase("C"), NewResponse(), mode, "C1"));
        EXPECT_STREQ("чек номер C1 закрыт", core->GetLastErrorText(-429));
    }
    EXPECT_EQ(1, Count());
    EXPECT_EQ(0, core->CommitOfflineOperations());
    EXPECT_EQ(1, Count());
}

TEST_F(EngineTest, StoreFailuresAre598)
{
    Object<ulmarsh::IObjectCollection> found;
    found.Attach(core->CreateCollection());
    // The doubled equals sign makes the condition invalid SQL, which forces the store to fail.
    EXPECT_EQ(-598, core->SelectOperations("Status = = 'x'", found));
    EXPECT_STREQ("Ошибка при обращении к базе данных", core->GetErrorText(-598));
    // The store's reason reaches the host.
    EXPECT_STREQ("Заданное выражение не найдено", core->GetLastErrorText(-598));
    // An unknown cheque is closed without error, and stays unknown.
    EXPECT_EQ(0, core->CloseCheque("NO-SUCH-CHEQUE"));
}

TEST_F(EngineTest, AnExceptionFromTheClientLeavesTheRowRegistered)
{
    centre.results["AuthPoints_V1"] = ScriptedCentre::kThrow;
    const auto request = Purchase("C");
    const std::string id = Object<loyalty::ITransaction>(request)->GetID();

    // The exception's own code becomes the result, and its text becomes the detail checked next.
    EXPECT_EQ(-7, core->AuthPoints(request, NewResponse(), 0, ""));

    EXPECT_STREQ("сбой заглушки", core->GetLastErrorText(-7));
    // The row exists although the client threw: an operation whose outcome is unknown stays marked
    // for reversal, with the default cause.
    EXPECT_STREQ("NeedReverse", Row(id)->GetStatus());
    EXPECT_STREQ("Qor", Row(id)->GetReverseCause());
}

// Any other exception is -1 without a detail, in an operation's frame as in
// Echo's; the trace gives the same.
TEST_F(EngineTest, AForeignExceptionIsMinusOneWithAnEmptyDetail)
{
    centre.results["AuthPoints_V1"] = ScriptedCentre::kThrowStandard;
    centre.results["Echo"] = ScriptedCentre::kThrowStandard;
    // Functions and not results, because the detail of the last error is overwritten by the next
    // call: each call has to run just before its own check.
    const std::function<int()> calls[] = {[&] { return core->AuthPoints(Purchase("C"), NewResponse(), 0, ""); },
                                          [&] { return core->Echo(); }};
    for (const auto& call : calls) {
        EXPECT_EQ(-1, call());
        EXPECT_STREQ("", core->GetLastErrorText(-1));
    }
    EXPECT_EQ(0, log.Count("сбой библиотеки")) << log.All();
}

TEST_F(EngineTest, FlushWithoutBatchUploaderIs592)
{
    const char* line = "Выгрузка батчей недоступна по причине ошибки или запрещена конфигурацией приложения";
    // The same line may already be in the log from the fixture's setup, so the test compares with
    // the earlier count and not with 1.
    const int before = log.Count(line, ulmarsh::LOG_ERR);
    EXPECT_EQ(-592, core->Flush());
    // The explanation goes to the log only; the host gets the code without a detail.
    EXPECT_STREQ("", core->GetLastErrorText(-592));
    EXPECT_EQ(before + 1, log.Count(line, ulmarsh::LOG_ERR));
}

}  // namespace
}  // namespace kestrin_test
