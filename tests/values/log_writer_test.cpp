// The daily log writer: file names, record lines, running numbers, deferred
// records per thread and the change of day, on real files in temp dirs.
#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "builtin_creators.h"
#include "common/kit_entry.h"
#include "log_levels.h"
#include "log_writer.h"
#include "support/ProcessState.h"
#include "support/FakeSysObject.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/XmlFakeFactory.h"
#include "sys_object.h"
#include "wrapper.h"

using test_support::CTempDir;
using test_support::ReadFile;

namespace {

// The writer with its clock in the test's hand.
class CClockedLogWriter : public CLogWriter
{
public:
    using CLogWriter::CLogWriter;
    using CLogWriter::WriteAt;
};

// Times of 9 and 10 February 2016.
ulmarsh::CDateTime Feb9(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t ms)
{
    return ulmarsh::CDateTime(2016, 2, 9, hour, minute, second, ms);
}
ulmarsh::CDateTime Feb10(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t ms)
{
    return ulmarsh::CDateTime(2016, 2, 10, hour, minute, second, ms);
}

// The thread column of the calling thread's records.
std::string ThreadColumn()
{
    char buffer[16];
    // The thread id is cut to its low 32 bits and padded to eight capital hex digits:
    // 0x7F12A4B6C700 becomes A4B6C700. The result belongs to whichever thread runs this line, so
    // the column of another thread has to be asked for on that thread.
    snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(pthread_self())));
    return buffer;
}

// A writer created as the factory creates it: constructed on its node, first
// reference, OnCreate.
class CWriterHolder
{
public:
    CWriterHolder(test_support::CXmlFakeFactory& factory, const char* logPath)
    {
        test_support::CFakeSysObject* node = factory.NewClassNode(CLogWriter::TypeId);
        // A null path leaves the attribute off the node altogether, which is how a test gets a
        // writer with no directory setting.
        if (logPath != nullptr) node->SetAttribute("logpath", logPath);
        Create(node);
    }
    // Takes over the caller's reference on node.
    explicit CWriterHolder(ulmarsh::ISysObject* node) { Create(node); }
    ~CWriterHolder() { Release(); }
    // Lets a test end the writer before the holder goes out of scope, to look at what is left on
    // disk. The pointer is cleared, so the later call from the destructor does nothing; the arrow
    // operator must not be used after it.
    void Release()
    {
        if (m_writer != nullptr) m_writer->CObject::Release();
        m_writer = nullptr;
    }
    CClockedLogWriter* operator->() const { return m_writer; }

private:
    void Create(ulmarsh::ISysObject* node)
    {
        m_writer = new ulmarsh::CObjectWrapper<CClockedLogWriter>(node);
        // The caller's reference ends here, before OnCreate, so from this point the node lives on
        // whatever reference the writer took in its constructor.
        node->Release();
        m_writer->CObject::AddRef();
        m_writer->OnCreate();
    }

    CClockedLogWriter* m_writer;
};

// Runs tasks on one thread of its own that lives as long as the object, so
// that two such workers are surely two threads.
class CWorker
{
public:
    // The thread enters Loop at once and waits there until the first Run.
    CWorker() : m_thread([this] { Loop(); }) {}
    ~CWorker()
    {
        // An empty task makes Loop return. Without it the join below would wait for ever.
        Run(nullptr);
        m_thread.join();
    }
    // Runs task on the worker and waits for it; NULL ends the worker.
    void Run(std::function<void()> task)
    {
        // The task and both flags change under the mutex. The wait at the end gives the mutex up,
        // which lets Loop in, and returns only after Loop has cleared m_pending. By then the task
        // has finished, so the caller can read what the task wrote through its captured
        // references.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_task = std::move(task);
        // An empty std::function tests as false, so NULL sets the stop flag and a real task leaves
        // it clear.
        m_stop = !m_task;
        m_pending = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_pending; });
    }
    std::string Column()
    {
        std::string column;
        // The column is taken inside a task, so it is the worker's id and not that of the thread
        // asking.
        Run([&column] { column = ThreadColumn(); });
        return column;
    }

private:
    // Runs on the worker thread and holds the mutex except while waiting, so also during a task. A
    // task must therefore not call Run or Column on its own worker: it would wait for a mutex its
    // own thread holds.
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // Both sides wait on the same condition variable, each with its own test: Loop for
            // m_pending to be set, Run for it to be cleared.
            m_changed.wait(lock, [this] { return m_pending; });
            if (m_stop) {
                // The flag is cleared on the way out as well, because the Run that asked for the
                // stop is still waiting for it.
                m_pending = false;
                m_changed.notify_all();
                return;
            }
            m_task();
            m_pending = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_task;
    bool m_pending = false;
    bool m_stop = false;
    // Declared last, because members are initialised in order of declaration and Loop uses the
    // mutex, the condition variable and the flags as soon as the thread starts.
    std::thread m_thread;
};

// How many of this process's descriptors are open on files under dir.
int OpenFilesUnder(const std::string& dir)
{
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink does not end the text with a zero, so one byte of the buffer is kept back for
        // it.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // The entries "." and ".." are not links; readlink fails on them and they are passed over.
        if (n <= 0) continue;
        target[n] = '\0';
        // The match must begin at position 0 and include the slash, so with /tmp/a as the
        // directory /tmp/a/x counts and /tmp/ab/x does not.
        if (std::string(target).rfind(dir + "/", 0) == 0) ++count;
    }
    closedir(fds);
    return count;
}

// GoogleTest builds a new fixture for each test, so no log file or node carries over. A writer
// held in a test body is destroyed before the fixture's directory is.
class LogWriterTest : public ::testing::Test
{
protected:
    test_support::CXmlFakeFactory factory;
    CTempDir dir;
};

TEST_F(LogWriterTest, FileNameComesFromDirectoryDayAndLogName)
{
    struct Row
    {
        std::string logPath;  // relative to the temp dir; "-" for no setting
        std::string logName;
        std::string file;  // relative to the temp dir
    };
    // A slash is added after the setting unless it ends in one, and with no setting the name
    // stands alone. A log name with a drive ignores the setting and gets no ".log": the day goes
    // in after its last slash or backslash, so "C:/drive/app" becomes "C:/drive/160209_app", while
    // "C:app" has neither and stays as it is.
    const std::vector<Row> rows = {
        {"logs", "core", "logs/160209_core.log"}, {"logs/", "core", "logs/160209_core.log"},
        {"-", "core", "160209_core.log"},         {"logs", "C:/drive/app", "C:/drive/160209_app"},
        {"logs", "C:\\app", "C:\\160209_app"},    {"logs", "C:app", "C:app"},
    };
    // Names without a directory of their own are relative to the working
    // directory.
    const test_support::CWorkingDirectory inside(dir.Path());
    ASSERT_TRUE(inside.Entered());
    // The directories are made beforehand because the writer does not create a missing one; its
    // record would simply be lost.
    std::filesystem::create_directories(dir / "logs");
    std::filesystem::create_directories(dir / "C:/drive");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logPath + " + " + row.logName);
        const std::string logPath = row.logPath == "-" ? "" : dir / row.logPath;
        CWriterHolder writer(factory, row.logPath == "-" ? nullptr : logPath.c_str());
        writer->WriteAt(row.logName.c_str(), "x", 0, Feb9(14, 3, 7, 45));
        writer.Release();
        // ReadFile gives "<missing>" for a file that is not there, so this checks only that the
        // expected name came into being.
        EXPECT_NE("<missing>", ReadFile(dir / row.file));
        std::filesystem::remove(dir / row.file);
    }
}

// The setting is read through the real configuration node, so its
// placeholders are filled from the environment variables up the parents.
TEST_F(LogWriterTest, LogPathPlaceholdersAreFilled)
{
    ulmarsh::CSysObject* root = new ulmarsh::CSysObject("Factory", "", nullptr, nullptr, nullptr);
    // The variable is set on the parent alone, so the node below has to look upwards to find it.
    root->SetEnvVar("profile", dir.Path().c_str());
    ulmarsh::CSysObject* node = new ulmarsh::CSysObject("LogWriter", CLogWriter::TypeId, root, nullptr, nullptr);
    root->Release();
    TiXmlElement config("object");
    // {profile} becomes the temp directory. Neither node defines logdir, so the text after its
    // colon is used, and the path ends in "/log".
    config.SetAttribute("logpath", "{profile}/{logdir:log}");
    node->SetConfigElement(&config);
    std::filesystem::create_directory(dir / "log");

    CWriterHolder writer(node);
    writer->WriteAt("core", "x", 0, Feb9(10, 0, 0, 0));
    EXPECT_EQ("\r\n2016/02/09 10:00:00.000 " + ThreadColumn() + " 0 x", ReadFile(dir / "log/160209_core.log"));
}

TEST_F(LogWriterTest, RecordsAreTimeThreadNumberAndTextAsGiven)
{
    CWriterHolder writer(factory, dir.Path().c_str());
    writer->WriteAt("core", "Init done", 0, Feb9(14, 3, 7, 45));
    writer->WriteAt("core", "100% %s %n\r\nnext line", 0, Feb9(14, 3, 7, 46));
    const std::string thread = ThreadColumn();
    // Milliseconds are padded to three digits, 45 giving .045. Percent signs come through
    // untouched, so the text is never taken as a format, and a line break inside it starts a line
    // without time, thread or number.
    EXPECT_EQ("\r\n2016/02/09 14:03:07.045 " + thread + " 0 Init done" + "\r\n2016/02/09 14:03:07.046 " + thread +
                  " 1 100% %s %n\r\nnext line",
              ReadFile(dir / "160209_core.log"));
}

TEST_F(LogWriterTest, EveryTextUsesUpARunningNumber)
{
    CWriterHolder writer(factory, dir.Path().c_str());
    // The texts a, b, c and d take 0, 1, 2 and 3 at the moment they are given. The discarded b
    // leaves a gap, and c goes to another log but draws on the same count, so the core file shows
    // 0 and then 3.
    writer->WriteAt("core", "a", 0, Feb9(10, 0, 0, 0));
    writer->WriteAt("core", "b", 1, Feb9(10, 0, 0, 1));
    writer->DiscardDeferred();
    writer->WriteAt("other", "c", 0, Feb9(10, 0, 0, 2));
    writer->WriteAt("core", "d", 1, Feb9(10, 0, 0, 3));
    writer->FlushDeferred();
    const std::string thread = ThreadColumn();
    EXPECT_EQ("\r\n2016/02/09 10:00:00.000 " + thread + " 0 a\r\n2016/02/09 10:00:00.003 " + thread + " 3 d",
              ReadFile(dir / "160209_core.log"));
    EXPECT_EQ("\r\n2016/02/09 10:00:00.002 " + thread + " 2 c", ReadFile(dir / "160209_other.log"));
}

TEST_F(LogWriterTest, DeferredRecordsBelongToTheirThread)
{
    CWriterHolder writer(factory, dir.Path().c_str());
    CWorker first, second;
    first.Run([&] {
        writer->WriteAt("core", "first 1", 1, Feb9(10, 0, 0, 0));
        writer->WriteAt("core", "first 2", 1, Feb9(10, 0, 0, 1));
    });
    second.Run([&] { writer->WriteAt("core", "second", 1, Feb9(10, 0, 0, 2)); });
    // Only the two records of the flushing thread are written. The one from the second worker
    // stays pending under number 2.
    first.Run([&] { writer->FlushDeferred(); });
    const std::string expected = "\r\n2016/02/09 10:00:00.000 " + first.Column() + " 0 first 1" +
                                 "\r\n2016/02/09 10:00:00.001 " + first.Column() + " 1 first 2";
    EXPECT_EQ(expected, ReadFile(dir / "160209_core.log"));

    // The second worker drops its record, so its flush has nothing to write. The flush on the
    // first worker after it shows that records already flushed are not written again.
    second.Run([&] {
        writer->DiscardDeferred();
        writer->FlushDeferred();
    });
    first.Run([&] { writer->FlushDeferred(); });
    EXPECT_EQ(expected, ReadFile(dir / "160209_core.log"));
}

TEST_F(LogWriterTest, DeferredRecordGoesToTheDayItWasGiven)
{
    CWriterHolder writer(factory, dir.Path().c_str());
    // The deferred record is still pending when the next write moves the writer on to 10 February.
    // Its flush must go back to the file of the 9th, and the write after that must land in the
    // file of the 10th again.
    writer->WriteAt("core", "late", 1, Feb9(23, 59, 59, 999));
    writer->WriteAt("core", "early", 0, Feb10(0, 0, 0, 1));
    writer->FlushDeferred();
    writer->WriteAt("core", "next", 0, Feb10(0, 0, 1, 0));
    const std::string thread = ThreadColumn();
    EXPECT_EQ("\r\n2016/02/09 23:59:59.999 " + thread + " 0 late", ReadFile(dir / "160209_core.log"));
    EXPECT_EQ("\r\n2016/02/10 00:00:00.001 " + thread + " 1 early\r\n2016/02/10 00:00:01.000 " + thread + " 2 next",
              ReadFile(dir / "160210_core.log"));
}

TEST_F(LogWriterTest, FilesStayOpenForTheDayAndCloseWhenItChanges)
{
    CWriterHolder writer(factory, dir.Path().c_str());
    writer->WriteAt("core", "1", 0, Feb9(10, 0, 0, 0));
    writer->WriteAt("soap", "2", 0, Feb9(10, 0, 0, 1));
    // A second record for "core" uses the file already open, so two names give two descriptors.
    writer->WriteAt("core", "3", 0, Feb9(10, 0, 0, 2));
    EXPECT_EQ(2, OpenFilesUnder(dir.Path()));
    // The first record of the new day closes both old files, including "soap", which has no record
    // on that day. Only the new core file is left open.
    writer->WriteAt("core", "4", 0, Feb10(0, 0, 0, 0));
    EXPECT_EQ(1, OpenFilesUnder(dir.Path()));
    writer.Release();
    EXPECT_EQ(0, OpenFilesUnder(dir.Path()));
}

// Threads writing at once: every record whole on its own line, every number
// used once, each thread's records in the order it gave them.
TEST_F(LogWriterTest, RecordsOfConcurrentThreadsStayWhole)
{
    // Four threads with 250 records each give 1000 records, numbered 0 to 999.
    const int threads = 4, perThread = 250;
    CWriterHolder writer(factory, dir.Path().c_str());
    std::vector<std::thread> writers;
    // Each thread gets its own copy of t, since the loop changes the variable while earlier
    // threads are running.
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&writer, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string text = "thread " + std::to_string(t) + " record " + std::to_string(i);
                // Even records are written directly and odd ones deferred and flushed at once.
                // Both paths compete for the file, and each thread's own order is still kept.
                if (i % 2 == 0) {
                    writer->WriteAt("core", text.c_str(), 0, Feb9(12, 0, 0, 0));
                } else {
                    writer->WriteAt("core", text.c_str(), 1, Feb9(12, 0, 0, 0));
                    writer->FlushDeferred();
                }
            }
        });
    for (std::thread& w : writers) w.join();

    const std::string content = ReadFile(dir / "160209_core.log");
    // The thread number is matched as a single digit, which is enough for up to ten threads.
    const std::regex record(R"(\r\n2016/02/09 12:00:00\.000 [0-9A-F]{8} (\d+) thread (\d) record (\d+))");
    std::vector<bool> numberSeen(threads * perThread, false);
    std::vector<int> nextRecord(threads, 0);
    int count = 0;
    for (std::sregex_iterator it(content.begin(), content.end(), record), end; it != end; ++it, ++count) {
        // Numbers are ticked off and not expected to rise through the file: a deferred record
        // takes its number when given, and another thread may write a later number before the
        // flush.
        const int number = std::stoi((*it)[1]);
        const int thread = std::stoi((*it)[2]);
        // An ASSERT and not an EXPECT, because the number is used as an index into numberSeen on
        // the next lines.
        ASSERT_LT(number, threads * perThread);
        EXPECT_FALSE(numberSeen[number]) << number;
        numberSeen[number] = true;
        EXPECT_EQ(nextRecord[thread]++, std::stoi((*it)[3]));
    }
    // A thousand matches with no number repeated and none above 999 mean that no number was left
    // out.
    EXPECT_EQ(threads * perThread, count);
    // Once the whole records are taken out nothing may remain; a torn or mixed record would leave
    // its pieces here.
    EXPECT_EQ("", std::regex_replace(content, record, ""));
}

TEST_F(LogWriterTest, RecordThatCannotBeWrittenIsLostAndTheNextTriesAgain)
{
    const std::string missing = dir / "missing";
    CWriterHolder writer(factory, missing.c_str());
    writer->WriteAt("core", "lost", 0, Feb9(10, 0, 0, 0));
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::create_directory(missing);
    // The lost text has used up number 0, so the first record in the file carries 1. The directory
    // appears between the two writes, and the same writer finds it without being created anew.
    writer->WriteAt("core", "kept", 0, Feb9(10, 0, 0, 1));
    EXPECT_EQ("\r\n2016/02/09 10:00:00.001 " + ThreadColumn() + " 1 kept", ReadFile(missing + "/160209_core.log"));
}

// A log directory the walk from "/" refuses (here a file on the way) loses
// its records as a missing one does, but says so: once a day for the file,
// with what was refused.
TEST_F(LogWriterTest, ARefusedDirectoryIsSaidOnceAndItsRecordsAreLost)
{
    {
        std::ofstream(dir / "file") << "not a directory";
    }
    // The capture is set up before the writer, so that it sees whatever the writer logs from its
    // creation on.
    test_support::CLogCapture capture;
    // The walk stops at "file", so the warning names that part of the path and not the "logs"
    // below it.
    CWriterHolder writer(factory, (dir / "file/logs").c_str());
    writer->WriteAt("core", "lost", 0, Feb9(10, 0, 0, 0));
    writer->WriteAt("core", "lost too", 0, Feb9(10, 0, 0, 1));
    EXPECT_EQ("not a directory", ReadFile(dir / "file"));
    EXPECT_EQ(1, capture.Count("не открыт: директория " + (dir / "file") + " не директория", ulmarsh::LOG_WAR))
        << capture.All();
    // The count covers everything captured so far: one warning for both records of the 9th and one
    // more for the 10th make 2.
    writer->WriteAt("core", "next day", 0, Feb10(10, 0, 0, 0));
    EXPECT_EQ(2, capture.Count("не открыт", ulmarsh::LOG_WAR)) << capture.All();
}

TEST_F(LogWriterTest, SymbolicLinkUnderALogNameIsNotFollowed)
{
    {
        std::ofstream(dir / "victim") << "untouched";
    }
    // The link stands at exactly the name the writer forms for this day and log, so a write that
    // followed it would end up in the victim.
    std::filesystem::create_symlink(dir / "victim", dir / "160209_core.log");
    CWriterHolder writer(factory, dir.Path().c_str());
    writer->WriteAt("core", "redirected", 0, Feb9(10, 0, 0, 0));
    EXPECT_EQ("untouched", ReadFile(dir / "victim"));
}

// A day log is the kit user's own file, 0600, made anew: what stands at its
// name and is not (a hard link to another file, a file others may read, or
// another user's) is never written, and the records go to a private file
// beside it.
TEST_F(LogWriterTest, OnlyTheUsersOwnPrivateFileIsWritten)
{
    struct Plant
    {
        const char* name;
        std::function<void(const test_support::CTempDir& logs, const std::string& file)> plant;
    };
    const Plant plants[] = {
        {"hard link", [](const test_support::CTempDir& logs,
                         const std::string& file) { std::filesystem::create_hard_link(logs / "victim", file); }},
        {"readable by others",
         [](const test_support::CTempDir&, const std::string& file) {
             std::ofstream(file) << "untouched";
             // The mode is set explicitly because the one a new file gets depends on the umask of
             // the process.
             chmod(file.c_str(), 0644);
         }},
        {"another user's",
         [](const test_support::CTempDir&, const std::string& file) {
             std::ofstream(file) << "untouched";
             chmod(file.c_str(), 0600);
             if (chown(file.c_str(), 65534, static_cast<gid_t>(-1)) != 0) std::filesystem::remove(file);
         }},
    };
    for (const Plant& row : plants) {
        SCOPED_TRACE(row.name);
        // Every row gets a directory of its own, since all of them plant at the same file name.
        test_support::CTempDir logs;
        {
            std::ofstream(logs / "victim") << "untouched";
        }
        const std::string file = logs / "160209_core.log";
        row.plant(logs, file);
        CWriterHolder writer(factory, logs.Path().c_str());
        writer->WriteAt("core", "beside", 0, Feb9(10, 0, 0, 0));
        EXPECT_EQ("untouched", ReadFile(logs / "victim"));
        if (std::filesystem::exists(file)) {
            EXPECT_EQ("untouched", ReadFile(file).substr(0, 9));
        }
        int beside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(logs.Path())) {
            const std::string name = entry.path().filename().string();
            if (!IsBesideName(name, "160209_core.log")) continue;
            ++beside;
            struct stat st;
            // lstat describes the entry itself, so a symbolic link would not pass with the mode of
            // its target.
            ASSERT_EQ(0, lstat(entry.path().c_str(), &st));
            // The mask keeps the set-id and sticky bits as well as the permissions, so the mode
            // must be 0600 and nothing more.
            EXPECT_EQ(0600u, st.st_mode & 07777);
            EXPECT_NE(std::string::npos, ReadFile(entry.path().string()).find("beside"));
        }
        EXPECT_EQ(std::filesystem::exists(file) ? 1 : 0, beside);
    }

    // A new one is made the user's alone.
    CWriterHolder writer(factory, dir.Path().c_str());
    writer->WriteAt("fresh", "made", 0, Feb9(10, 0, 0, 0));
    struct stat made;
    ASSERT_EQ(0, lstat((dir / "160209_fresh.log").c_str(), &made));
    EXPECT_EQ(0600u, made.st_mode & 07777);
}

TEST_F(LogWriterTest, PendingRecordsAreDroppedWithTheWriter)
{
    CWriterHolder writer(factory, dir.Path().c_str());
    // The file is opened only when a record is really written. The deferred one is never flushed,
    // so not even an empty file is left behind.
    writer->WriteAt("core", "never", 1, Feb9(10, 0, 0, 0));
    writer.Release();
    EXPECT_EQ("<missing>", ReadFile(dir / "160209_core.log"));
}

TEST_F(LogWriterTest, CreatorHandsOutBothVersionsOfOneWriter)
{
    test_support::CFakeSysObject* node = factory.NewClassNode(CLogWriter::TypeId);
    node->SetAttribute("logpath", dir.Path());
    ulmarsh::SI<ulmarsh::ILogWriter> v2;
    // The writer comes from the real creator here and not from the holder, so it runs on the
    // system clock, and names and times can only be matched by pattern.
    v2.Attach(static_cast<ulmarsh::ILogWriter*>(ulmarsh::CreateLogWriter(node)));
    node->Release();
    ASSERT_NE(nullptr, v2.Get());
    EXPECT_EQ(0, ulmarsh::SI<ulmarsh::IObject>(v2)->OnCreate());
    ulmarsh::SI<ulmarsh::ILogWriter_V3> v3(v2);
    ASSERT_NE(nullptr, v3.Get());
    // Going from one version to the other and back must end at the same pointer, which shows that
    // both are faces of one object.
    EXPECT_EQ(v2.Get(), ulmarsh::SI<ulmarsh::ILogWriter>(v3).Get());

    // Both versions draw on one count: the direct record gets 0 and the deferred one 1, in the
    // same file.
    v2->Write("core", "now");
    v3->WriteDeferred("core", "later", 1);
    v3->FlushDeferred();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{6}_core\.log)"))) << names[0];
    const std::string line = R"(\r\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} [0-9A-F]{8} )";
    // regex_match has to cover the whole content, so anything before, between or after the two
    // records fails the test.
    EXPECT_TRUE(std::regex_match(ReadFile(dir / names[0]), std::regex(line + "0 now" + line + "1 later")));
}

}  // namespace
