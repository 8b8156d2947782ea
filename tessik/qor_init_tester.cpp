/*
 * Runs Init and Finalize in turn on one kit object, so each later round follows the Finalize
 * before it; a failed Init ends the work, a failed Finalize is only printed.
 */
#include "qor_init_tester.h"

#include <cstdlib>
#include "console.h"
#include "create_qor_object.h"

void CQorInitTester::Run(const std::atomic<bool>& stop)
{
    srand(static_cast<unsigned>(system_api::CThread::GetCurrentThreadId()));
    std::shared_ptr<IQorObject> qor = CreateQorObject(m_type);
    qor->SetTerminal(Terminal().c_str());
    qor->SetLocation("testbox");
    qor->SetPartnerID("1");
    // With m_iterations 3 and stop already true, rounds 0, 1 and 2 still run; with -1, stop alone
    // decides.
    for (int i = 0; i < m_iterations || !stop; ++i) {
        int result = qor->Init();
        if (result < 0) {
            PrintLine(std::to_string(i) + ":" + Line("QOR Initialization: FAILED (" + qor->GetErrorText(result) + ")"));
            return;
        }
        PrintLine(std::to_string(i) + ":" + Line("QOR Initialization: OK"));
        result = qor->Finalize();
        PrintLine(Line(result < 0 ? "QOR Finalize: FAILED (" + qor->GetErrorText(result) + ")" : "QOR Finalize: OK"));
    }
}
