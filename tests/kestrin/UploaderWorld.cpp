/*
 * Drives the uploader from one shared script: the loader reads its clock from the world, and the
 * client takes its answers from it and records what it was asked. A test calls ResetWorld, fills
 * the queues and hooks, runs a pass, then compares the records. Operations the scripted client
 * does not override come from an inert base generated from the operation list. Now, Answer and the
 * setters take the world's mutex, because a pass may run on the uploader's own thread; the hooks
 * run outside it.
 */
#include "UploaderWorld.h"

#include <type_traits>

#include "factory_interface.h"
#include "query_info_interface.h"
#include "smart_interface.h"
#include "transaction_interface.h"
#include "wrapper.h"

namespace kestrin_test {

UploaderWorld& World()
{
    static UploaderWorld world;
    return world;
}

void ResetWorld()
{
    UploaderWorld& world = World();
    std::lock_guard<std::recursive_mutex> lock(world.mutex);
    world.clock = 1000000;
    world.steps.clear();
    world.answers.clear();
    world.invalid.clear();
    // The hooks may capture a test's locals by reference, so they must not be carried into the
    // next test.
    world.onBatchLoad = nullptr;
    world.onDisableConnections = nullptr;
    world.calls.clear();
    world.batches.clear();
    world.reversed.clear();
    world.timeouts.clear();
    world.settings.clear();
    world.setters.clear();
}

int64_t UploaderWorld::Now()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // From 1000000 with steps {0, 61000}, the first read gives 1000000, the second 1061000, and
    // later reads stay there until more steps are set.
    if (!steps.empty()) {
        clock += steps.front();
        steps.pop_front();
    }
    return clock;
}

int UploaderWorld::Answer(const char* operation)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    calls.push_back(operation);
    // Indexing makes an empty queue for an unscripted operation, which then answers 0. With {0,
    // -294} the first call gets 0, the second -294 and later ones 0.
    std::deque<int>& queue = answers[operation];
    if (queue.empty()) return 0;
    const int answer = queue.front();
    queue.pop_front();
    return answer;
}

int UploaderWorld::Count(const std::string& operation) const
{
    // Reads calls without the lock, so the tests count only after a pass has returned or Stop has
    // ended the thread.
    int count = 0;
    for (const std::string& call : calls) count += call == operation;
    return count;
}

namespace {

using namespace loyalty;

std::string IdOf(ulmarsh::Interface* request)
{
    ulmarsh::SI<loyalty::ITransaction> transaction(request);
    return transaction.Get() ? transaction->GetID() : "<none>";
}

}  // namespace

// The client interface with an inert answer for every operation: the base of
// the program's scripted client, so outside the file's own namespace.
class CInertClient : public ulmarsh::CInterfaceImpl<loyalty::IMorvane>
{
public:
    using CInterfaceImpl::CInterfaceImpl;

    template <class R>
    static R Inert()
    {
        // A returned reference needs an object that outlives the call, hence one static value for
        // each result type, shared by the operations that return it.
        if constexpr (std::is_reference_v<R>) {
            static std::remove_cv_t<std::remove_reference_t<R>> value{};
            return value;
        } else if constexpr (std::is_same_v<R, const char*>) {
            // Text results give "" and not the null pointer that R{} would make.
            return "";
        } else {
            return R{};
        }
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define MORVANE_OPERATION_1_8(result, name, parameters) \
    result name parameters override                     \
    {                                                   \
        return Inert<result>();                         \
    }
// Entries listed under the other three macros get the same inert body, whichever macro the list
// uses for them.
#define MORVANE_OPERATION_1_9 MORVANE_OPERATION_1_8
#define MORVANE_OPERATION_1_10 MORVANE_OPERATION_1_8
#define MORVANE_OPERATION_1_11 MORVANE_OPERATION_1_8
#include "morvane_operations.def"
#pragma GCC diagnostic pop
};

class CScriptedClient : public ulmarsh::CObject,
                        public CInertClient,
                        public ulmarsh::CInterfaceImpl<loyalty::IMorvaneBatchLoad>
{
public:
    static constexpr const char* TypeId = "5EC8A7A2-0B55-4C1E-9D4B-6B1C0A77A002";

    explicit CScriptedClient(ulmarsh::ISysObject* node)
        : ulmarsh::CObject(node), CInertClient(node), ulmarsh::CInterfaceImpl<loyalty::IMorvaneBatchLoad>(node)
    {
    }

    const char* GetErrorText(int code) override
    {
        // The text is kept in a member so that the pointer stays valid after the return; the next
        // call replaces it.
        m_text = "client text " + std::to_string(code);
        return m_text.c_str();
    }
    int Init() override { return World().Answer("Init"); }
    int UnInit() override { return World().Answer("UnInit"); }
    int Echo() override { return World().Answer("Echo"); }
    int DisableConnections() override
    {
        // Recorded before the hook runs, so in calls this name comes before that of a BatchLoad
        // which the hook lets go on.
        const int answer = World().Answer("DisableConnections");
        if (World().onDisableConnections) World().onDisableConnections();
        return answer;
    }
    int EnableConnections() override { return World().Answer("EnableConnections"); }
// Makes one setter for each entry of the settings list, using only its kind and name. Setters go
// into setters and not into calls, so Count does not see them.
#define CONNECTION_SETTING(kind, name, stored, forwarded, result, logged, listed, configured, applied, uploaded) \
    int Set##name(loyalty::setting_kinds::kind::Arg value) override                                              \
    {                                                                                                            \
        std::lock_guard<std::recursive_mutex> lock(World().mutex);                                               \
        World().settings[#name] = loyalty::setting_kinds::kind::Shown(value);                                    \
        World().setters.push_back("Set" #name);                                                                  \
        return 0;                                                                                                \
    }
#include "connection_settings.def"
    int SetSendRecvTimeout(int seconds) override
    {
        std::lock_guard<std::recursive_mutex> lock(World().mutex);
        World().timeouts.push_back(seconds);
        World().setters.push_back("SetSendRecvTimeout");
        return 0;
    }
    int Reverse(ulmarsh::Interface* request, int) override
    {
        World().reversed.push_back(IdOf(request));
        return World().Answer("Reverse");
    }
    int ValidateRequest(ulmarsh::Interface* request, bool) override
    {
        // Validation leaves no trace in calls and takes no scripted answer; only the id decides.
        const auto& invalid = World().invalid;
        const bool refused = std::find(invalid.begin(), invalid.end(), IdOf(request)) != invalid.end();
        return refused ? -584 : 0;
    }
    int BatchLoad(loyalty::IQueryInfo** requests, int count) override
    {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) ids.push_back(IdOf(requests[i]));
        World().batches.push_back(ids);
        // The hook runs with the mutex free, so it may block while another thread calls the
        // client. "BatchLoad" enters calls only when the hook has returned, although its ids are
        // in batches already.
        if (World().onBatchLoad) World().onBatchLoad();
        return World().Answer("BatchLoad");
    }

private:
    std::string m_text;
};

bool RegisterUploaderTestClasses(ulmarsh::IFactory* factory)
{
    return factory->RegisterClass(CTestBatchLoader::TypeId, &ulmarsh::CreateObjectOf<CTestBatchLoader>) >= 0 &&
           factory->RegisterClass(CScriptedClient::TypeId, &ulmarsh::CreateObjectOf<CScriptedClient>) >= 0;
}

}  // namespace kestrin_test
