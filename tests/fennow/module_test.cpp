// The module loaded by the framework from a small configuration, and the
// manager driven through IFennow, as a host and the core drive them.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "archive_check.h"
#include "factory_interface.h"
#include "fennow_interface.h"
#include "framework_init_interface.h"
#include "log_levels.h"
#include "module_interface.h"
#include "module_loader_interface.h"
#include "qor_paths.h"
#include "smart_interface.h"
#include "test_paths.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using fennow_test::DayArchiveName;
using fennow_test::ListDirectory;
using fennow_test::LocalMidnight;
using fennow_test::SetModifyTime;
using test_support::CLogCapture;
using test_support::CTempDir;
using ulmarsh::SI;

namespace {

// Type of the query_interface entry point that both the framework library and the module export.
// dlsym returns an untyped pointer, so this signature must match theirs.
typedef ulmarsh::Interface* (*QueryInterface)(const char* id);

const char* const kEnv =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n<EnvVars Version=\"1.4\"/>";
// The object name "Fennow" is the one the fixture passes to CreateObject, and shared="true" goes
// with the test that expects two requests to yield the same pointer.
const char* const kConfig =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
    "<WYR_Config version=\"2.0\"><module name=\"fennow\"/><common/>"
    "<object name=\"Factory\">"
    "<object name=\"Fennow\" typeid=\"38632B6D-5351-4322-AB88-002012E24D44\" shared=\"true\"/>"
    "</object></WYR_Config>";

// Linux keeps one entry in /proc/self/task for each thread of the process, so counting entries
// counts threads, the main one included.
int ThreadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Waits for done, up to a minute: a bound only a worker that never gets
// there reaches, not a loaded machine or the emulator.
bool Eventually(const std::function<bool()>& done)
{
    // 3000 rounds of 20 ms make the minute; the check after the loop covers the last sleep.
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Loads the framework library, starts a factory from the configuration above and notes the thread
// count before any worker runs. Tests get the manager through Fennow() and must drop their
// references before the library is unloaded, which scoped SI holders do, since the test body ends
// before TearDown.
class FennowModule : public ::testing::Test
{
protected:
    // The joined worker leaves the process's task list: at once on a native
    // kernel, a moment after the join under a user-mode emulator, whose host
    // thread ends after it has woken the joiner.
    bool WorkerGone() const
    {
        return Eventually([this] { return ThreadCount() == baseThreads; });
    }
    void SetUp() override
    {
        library = dlopen(FRAMEWORK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        auto query = reinterpret_cast<QueryInterface>(dlsym(library, "query_interface"));
        ASSERT_NE(nullptr, query);
        // The process id keeps the profile directories of test processes running side by side
        // apart.
        profile = "fennowtest-" + std::to_string(getpid());
        std::filesystem::create_directories(std::string(QOR_SYSCONFDIR) + "/" + profile);
        auto* framework = static_cast<ulmarsh::IFrameworkInit*>(query(ulmarsh::IFrameworkInit::IID));
        factory = framework->InitFramework(kConfig, kEnv, profile.c_str(), profileDir.PathWithSlash().c_str());
        ASSERT_NE(nullptr, factory);
        ASSERT_EQ(0, factory->Init());
        // Taken after Init, so that threads the framework may have started belong to the base and
        // a test sees only the worker on top.
        baseThreads = ThreadCount();
    }
    void TearDown() override
    {
        // The factory's code lives in the library, so it has to be released before dlclose.
        ShutDown();
        std::error_code ignored;
        // With an error_code a failed removal is ignored; the other overload would throw and skip
        // the dlclose.
        std::filesystem::remove_all(std::string(QOR_SYSCONFDIR) + "/" + profile, ignored);
        if (library != nullptr) dlclose(library);
    }
    // Clearing the pointer lets a test call this itself: the call from TearDown then does nothing
    // and the factory is released once.
    void ShutDown()
    {
        if (factory == nullptr) return;
        factory->Shutdown();
        factory->Release();
        factory = nullptr;
    }

    SI<IFennow> Fennow()
    {
        SI<IFennow> fennow;
        fennow.Attach(static_cast<IFennow*>(factory->CreateObject("Fennow", IFennow::IID, nullptr)));
        return fennow;
    }
    // Writes a log holding its own name and dates it yesterday. The time is set after the write,
    // which would otherwise leave it at now.
    std::string OldLog(const std::string& name)
    {
        const std::string path = logs.Write(name, name);
        SetModifyTime(path, yesterday);
        return path;
    }
    // Both must hold: the log is gone and yesterday's archive exists. When a second log follows
    // into an existing archive, only the first condition still tells whether the run has got to
    // it.
    bool Archived(const std::string& name) const
    {
        return access((logs / name).c_str(), F_OK) != 0 &&
               access((logs / DayArchiveName(yesterday)).c_str(), F_OK) == 0;
    }

    void* library = nullptr;
    ulmarsh::IFactory* factory = nullptr;
    std::string profile;
    CTempDir profileDir;
    CTempDir logs;
    int baseThreads = 0;
    // Twelve hours before today's midnight is about noon of the day before: on 5 March, 4 March at
    // 12:00. A clock change of an hour cannot push it into another day.
    const time_t yesterday = LocalMidnight(time(nullptr)) - 12 * 3600;
};

TEST_F(FennowModule, LoadsWithItsVersionAndOneSharedObject)
{
    SI<ulmarsh::IModuleLoader> loader(factory);
    ASSERT_TRUE(loader.Get());
    ulmarsh::IModuleInfo* info = loader->GetModuleInfo("fennow");
    ASSERT_NE(nullptr, info);
    int major = 0;
    int minor = 0;
    info->GetVersion(&major, &minor);
    EXPECT_EQ(1, major);
    EXPECT_EQ(2, minor);
    EXPECT_EQ(2230, info->GetBuildNumber());
    // Eleven characters is the length of a __DATE__ text such as "Mar 15 2024". The date varies
    // with the build, so only its length is checked.
    EXPECT_EQ(11u, std::strlen(info->GetBuildDate()));

    SI<IFennow> first = Fennow();
    SI<IFennow> second = Fennow();
    ASSERT_TRUE(first.Get());
    EXPECT_EQ(first.Get(), second.Get());

    // RTLD_NOLOAD gives a handle only if the library is already in the process, so this also
    // proves that the framework loaded it. The handle counts as a reference, which the dlclose
    // below returns.
    void* module = dlopen((std::filesystem::path(FRAMEWORK_LIBRARY).parent_path() / "libfennow.so.1").c_str(),
                          RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, module);
    auto query = reinterpret_cast<QueryInterface>(dlsym(module, "query_interface"));
    ASSERT_NE(nullptr, query);
    EXPECT_NE(nullptr, query(ulmarsh::IModuleInit::IID));
    // The module's entry point hands out the module interface but not the manager, which is
    // obtained through the factory.
    EXPECT_EQ(nullptr, query("IFennow"));
    EXPECT_EQ(nullptr, dlsym(module, "CreateFennow"));
    dlclose(module);
}

// Starts are counted: two of them share one worker, the first Stop leaves it running and the
// second ends it. The Stop before any Start answers 0 and creates no thread.
TEST_F(FennowModule, WorkerRunsWhileAStartIsOutstanding)
{
    SI<IFennow> fennow = Fennow();
    ASSERT_TRUE(fennow.Get());
    EXPECT_EQ(0, fennow->Stop());
    EXPECT_EQ(baseThreads, ThreadCount());
    EXPECT_EQ(0, fennow->Start(90));
    EXPECT_EQ(0, fennow->Start(90));
    EXPECT_EQ(baseThreads + 1, ThreadCount());
    EXPECT_EQ(0, fennow->Stop());
    EXPECT_EQ(baseThreads + 1, ThreadCount());
    EXPECT_EQ(0, fennow->Stop());
    EXPECT_TRUE(WorkerGone());
}

// The directory is added twice, yet the first run must log it once. The second Start shows that a
// stopped manager can run again and add to the day's existing archive.
TEST_F(FennowModule, EveryStartArchivesEachDirectoryOnce)
{
    CLogCapture log;
    SI<IFennow> fennow = Fennow();
    ASSERT_TRUE(fennow.Get());
    EXPECT_EQ(0, fennow->AddDirectory(logs.Path().c_str()));
    EXPECT_EQ(0, fennow->AddDirectory(logs.Path().c_str()));
    // An unmatched Stop does not keep the next Start from running the worker.
    EXPECT_EQ(0, fennow->Stop());

    OldLog("app.first.log");
    EXPECT_EQ(0, fennow->Start(90));
    EXPECT_TRUE(Eventually([&] { return Archived("app.first.log"); }));
    EXPECT_EQ(0, fennow->Stop());
    // Counted before the second Start, whose run handles the same directory again.
    EXPECT_EQ(1, log.Count("----> Обработка файлов " + logs.Path())) << log.All();

    OldLog("app.second.log");
    EXPECT_EQ(0, fennow->Start(90));
    EXPECT_TRUE(Eventually([&] { return Archived("app.second.log"); }));
    EXPECT_EQ(0, fennow->Stop());
    // Nothing but the archive may remain: both logs are gone and no temporary file is left beside
    // it.
    EXPECT_EQ((std::vector<std::string>{DayArchiveName(yesterday)}), ListDirectory(logs.Path()));
}

// No directory, or an empty text, is neither registered nor unregistered:
// both still answer 0, and the run archives the directories registered.
TEST_F(FennowModule, DirectoryNotGivenIsLeftOutAndAnswers0)
{
    CLogCapture log;
    SI<IFennow> fennow = Fennow();
    ASSERT_TRUE(fennow.Get());
    EXPECT_EQ(0, fennow->AddDirectory(logs.Path().c_str()));
    // The cast gives both list elements the type const char*; a bare nullptr next to "" would
    // leave the loop without a common type.
    for (const char* directory : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(0, fennow->AddDirectory(directory));
        EXPECT_EQ(0, fennow->RemoveDirectory(directory));
    }
    // Two calls for each of the two values make four error lines.
    EXPECT_EQ(4, log.Count("Не задан каталог лог-файлов", ulmarsh::LOG_ERR)) << log.All();

    OldLog("app.first.log");
    EXPECT_EQ(0, fennow->Start(90));
    EXPECT_TRUE(Eventually([&] { return Archived("app.first.log"); }));
    EXPECT_EQ(0, fennow->Stop());
    // Matched without a path, so a run over any further directory would raise the count above 1.
    EXPECT_EQ(1, log.Count("----> Обработка файлов ")) << log.All();
}

// The last reference goes while the worker runs: the object stops it first.
TEST_F(FennowModule, ShutdownWithoutStopEndsTheWorker)
{
    {
        // The inner scope drops the test's reference with no Stop called, leaving the factory's
        // shutdown to end the worker.
        SI<IFennow> fennow = Fennow();
        ASSERT_TRUE(fennow.Get());
        EXPECT_EQ(0, fennow->AddDirectory(logs.Path().c_str()));
        EXPECT_EQ(0, fennow->Start(90));
        EXPECT_EQ(baseThreads + 1, ThreadCount());
    }
    // Called here and not left to TearDown, so that the thread count can still be checked within
    // the test.
    ShutDown();
    EXPECT_TRUE(WorkerGone());
}

}  // namespace
