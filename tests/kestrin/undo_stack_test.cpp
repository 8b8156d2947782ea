// The undo stack of the core's initialisation on an owner of its own: what
// Do, UndoAll and the destructor run, in which order, and what a throwing
// step leaves.
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <string>
#include <vector>

#include "exception.h"
#include "log_levels.h"
#include "support/LogCapture.h"
#include "undo_stack.h"

namespace {

// Records every step it runs; the steps named Fail throw after recording.
struct Owner
{
    std::vector<std::string> journal;

    void A() { journal.push_back("A"); }
    void B() { journal.push_back("B"); }
    void C() { journal.push_back("C"); }
    void UndoA() { journal.push_back("undo A"); }
    void UndoB() { journal.push_back("undo B"); }
    void UndoC() { journal.push_back("undo C"); }
    void Fail()
    {
        journal.push_back("fail");
        ulmarsh::ThrowException(-598, "text", "detail");
    }
    void FailUndo()
    {
        journal.push_back("failing undo");
        throw std::runtime_error("undo refused");
    }
    log4cplus::Logger GetLogger() const { return log4cplus::Logger::getInstance("UndoStackTest"); }
};

using Stack = loyalty::CUndoStack<Owner>;
using Journal = std::vector<std::string>;

TEST(UndoStack, UndoAllRunsTheUndoStepsLastFirstAndOnlyOnce)
{
    Owner owner;
    Stack stack(&owner);
    stack.Do(&Owner::A, &Owner::UndoA);
    stack.Do(&Owner::B, &Owner::UndoB);
    stack.UndoAll();
    stack.UndoAll();
    EXPECT_EQ((Journal{"A", "B", "undo B", "undo A"}), owner.journal);
    EXPECT_TRUE(stack.Empty());
}

TEST(UndoStack, AFailingStepUndoesWhatWasDoneAndGoesOn)
{
    Owner owner;
    Stack stack(&owner);
    stack.Do(&Owner::A, &Owner::UndoA);
    stack.Do(&Owner::B, &Owner::UndoB);
    try {
        stack.Do(&Owner::Fail, &Owner::UndoC);
        FAIL() << "the step's exception was lost";
    } catch (const ulmarsh::CException& e) {
        EXPECT_EQ(-598, e.GetCode());
        EXPECT_EQ("detail", e.GetDetail());
    }
    EXPECT_EQ((Journal{"A", "B", "fail", "undo B", "undo A"}), owner.journal);
    EXPECT_TRUE(stack.Empty());
}

TEST(UndoStack, AFailingUndoStaysWithTheEarlierOnesForTheNextUndoAll)
{
    Owner owner;
    Stack stack(&owner);
    stack.Do(&Owner::A, &Owner::UndoA);
    stack.Do(&Owner::B, &Owner::FailUndo);
    stack.Do(&Owner::C, &Owner::UndoC);
    EXPECT_THROW(stack.UndoAll(), std::runtime_error);
    EXPECT_EQ((Journal{"A", "B", "C", "undo C", "failing undo"}), owner.journal);
    EXPECT_FALSE(stack.Empty());
    EXPECT_THROW(stack.UndoAll(), std::runtime_error);
    EXPECT_EQ("failing undo", owner.journal.back());
}

// A stack destroyed with steps left (UnInit failed, the object goes all the
// same) runs them all; a failing one is logged, never thrown out of the
// destructor.
TEST(UndoStack, DestructionRunsWhatIsLeftAndLogsAFailingUndo)
{
    test_support::CLogCapture log;
    Owner owner;
    {
        Stack stack(&owner);
        stack.Do(&Owner::A, &Owner::UndoA);
        stack.Do(&Owner::B, &Owner::FailUndo);
        stack.Do(&Owner::C, &Owner::UndoC);
    }
    EXPECT_EQ((Journal{"A", "B", "C", "undo C", "failing undo", "undo A"}), owner.journal);
    EXPECT_EQ(1, log.Count("undo refused", ulmarsh::LOG_ERR)) << log.All();
}

}  // namespace
