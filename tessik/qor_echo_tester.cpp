/*
 * Repeats echoes on one QOR object until told to stop, printing each result and the running
 * totals. The totals are static, so all testers in the process add to the same numbers, each
 * change made under one mutex. The object is configured before Init, and Finalize follows the
 * loop.
 */
#include "qor_echo_tester.h"

#include "common/linux/ScopedLock.h"
#include "common/linux/threading.h"
#include "console.h"
#include "create_qor_object.h"
#include "single_run.h"

int CQorEchoTester::Counters::EchoCount = 0;
int CQorEchoTester::Counters::EchoErrors = 0;
int CQorEchoTester::Counters::InProgress = 0;

CMutex& CQorEchoTester::Counters::Mutex()
{
    // Created on the first call, which C++ makes safe even when several threads arrive together.
    static CMutex mutex;
    return mutex;
}

void CQorEchoTester::Counters::CountEcho()
{
    CScopedLock lock(&Mutex());
    ++EchoCount;
}

void CQorEchoTester::Counters::EchoStarted()
{
    CScopedLock lock(&Mutex());
    ++InProgress;
}

void CQorEchoTester::Counters::EchoEnded()
{
    CScopedLock lock(&Mutex());
    --InProgress;
}

void CQorEchoTester::Counters::CountError()
{
    CScopedLock lock(&Mutex());
    ++EchoErrors;
}

void CQorEchoTester::Counters::Print()
{
    // Held for the whole line, so that the three numbers belong to one moment.
    CScopedLock lock(&Mutex());
    PrintLine("EchoCount: " + std::to_string(EchoCount) + " EchoErrors: " + std::to_string(EchoErrors) +
              " InProgress: " + std::to_string(InProgress));
}

void CQorEchoTester::Run(const std::atomic<bool>& stop)
{
    std::shared_ptr<IQorObject> qor = CreateQorObject(m_type);
    ApplyConfiguration(*qor);
    qor->SetTerminal(Terminal().c_str());
    qor->SetConnectTimeout(30);
    qor->SetSendRecvTimeout(30);
    int result = qor->Init();
    // A failed Init is only reported: the loop still runs, and its echoes show the failure.
    PrintLine(
        Line(result < 0 ? "QOR Initialization: FAILED (" + qor->GetErrorText(result) + ")" : "QOR Initialization: OK"));
    // The flag is read between echoes, so a stop waits for the Echo under way to return.
    while (!stop) {
        // Counted before the call, so the total includes echoes still waiting and those that fail.
        Counters::CountEcho();
        Counters::EchoStarted();
        result = qor->Echo();
        Counters::EchoEnded();
        if (result < 0) {
            Counters::CountError();
            PrintLine(Line("QOR Echo: FAILED (" + qor->GetErrorText(result) + ")"));
        } else {
            PrintLine(Line("QOR Echo: OK"));
        }
        Counters::Print();
        // A kit that cannot echo (its Init failed, the centre refuses the
        // connection) fails at once: without a pause its lines, here and in
        // the log, would fill the disk within minutes.
        if (result < 0) SleepUnlessStopped(stop, kPauseAfterFailureMs);
    }
    result = qor->Finalize();
    PrintLine(Line(result < 0 ? "QOR Finalize: FAILED (" + qor->GetErrorText(result) + ")" : "QOR Finalize: OK"));
    Counters::Print();
}
