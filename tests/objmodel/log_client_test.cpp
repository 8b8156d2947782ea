// Logger names from object paths, trace lines, log statements and the
// environment dump.
#include <gtest/gtest.h>

#include <log4cplus/initializer.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "_log_client.h"
#include "common/log_heard.h"
#include "common/logging/log_config.h"
#include "common/secret_setting.h"
#include "date_time.h"
#include "object_ex.h"
#include "support/LogCapture.h"
#include "support/SecretNames.h"
#include "support/TempDir.h"
#include "support/TestSecrets.h"
#include "support/FakeFactory.h"
#include "support/FakeSysObject.h"
#include "support/ThreadLocale.h"
#include "test_interfaces.h"
#include "wrapper.h"

using namespace ulmarsh;
using namespace test_support;

namespace {

// Several configured names share this type, so one class serves them all and only the name and the
// place in the tree tell the objects apart.
const char* const kTypeId = "0A0A0A0A-0000-4000-8000-000000000001";

// Value() yields four lines in a fixed order: entry, information, failed assertion, exit. With the
// constructor's line that makes the five the tests count.
class CLogging : public CObjectEx, public CInterfaceImpl<ITestA>
{
public:
    explicit CLogging(ISysObject* node) : CObjectEx(node), CInterfaceImpl<ITestA>(node)
    {
        // Runs during construction, before OnCreate, so the logger name has to be looked up for
        // this one statement.
        QOR_LOG_DBG("создан %s", GetConfigName());
    }
    int Value() override
    {
        // The tracer is a local object: it writes the entry line here and the exit line when
        // Value() returns, after everything logged below.
        QOR_TRACE(trace, "CLogging::Value(%d)", 5);
        QOR_LOG_INF("внутри");
        // An assertion that holds writes nothing, so this text must not turn up in any expected
        // list.
        QOR_LOG_ASSERT(true, "не пишется");
        // An assertion that fails only logs its formatted text, "проверка 1", at LOG_ASSERT;
        // Value() goes on and returns 0.
        QOR_LOG_ASSERT(false, "проверка %d", 1);
        return 0;
    }
};

// Logs from its destructor, after OnDestroy unbound the client.
class CLoggingToTheEnd : public CLogging
{
public:
    explicit CLoggingToTheEnd(ISysObject* node) : CLogging(node) {}
    // By the time this runs the object's name may differ from the one it was bound under, which
    // shows whether the destructor's line follows the current name.
    ~CLoggingToTheEnd() override { QOR_LOG_INF("удален"); }
};

// The capture is a member, so it exists before SetUp and outlives TearDown. Smart pointers local
// to a test body are gone before TearDown gives the factory back.
class LogClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The new factory starts with one reference, held by the fixture and dropped in TearDown.
        factory = new CFakeFactory;
        factory->RegisterClass(kTypeId, &CreateObjectOf<CLogging>);
        factory->Configure("QOR", kTypeId);
        factory->Configure("Morvane", kTypeId);
    }
    void TearDown() override { factory->Release(); }

    CLogCapture capture;
    CFakeFactory* factory;
};

TEST_F(LogClientTest, LoggerNamesFollowTheObjectPath)
{
    // The second argument true makes the smart pointer take over the reference CreateObject
    // returned instead of adding one.
    SI<ITestA> qor(factory->CreateObject("QOR", ITestA::IID, nullptr), true);
    ASSERT_NE(nullptr, qor.Get());
    SI<ITestA> morvane;
    // Passing qor as the parent puts the new object beneath it, which gives the path
    // Factory.QOR.Morvane.
    ASSERT_TRUE(morvane.Create("Morvane", SI<IObject>(qor)));

    morvane->Value();
    const std::vector<std::string> texts = capture.TextsOf("Factory.QOR.Morvane");
    // A fatal check, because the lines below index up to texts[4].
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ("создан Morvane", texts[0]) << "the constructor logs before the client is bound";
    EXPECT_EQ("----> CLogging::Value(5)", texts[1]);
    EXPECT_EQ("внутри", texts[2]);
    EXPECT_EQ("проверка 1", texts[3]);
    // The elapsed time differs from run to run, so only its form is matched. The parentheses of
    // the call are escaped because they are literal text.
    EXPECT_TRUE(std::regex_match(texts[4], std::regex("<----CLogging::Value\\(5\\) \\(time:[0-9]+ мс\\)"))) << texts[4];
    // The parent's logger has only its own constructor line: what the child logs is recorded under
    // the child's full name, although the loggers are nested.
    EXPECT_EQ(std::vector<std::string>{"создан QOR"}, capture.TextsOf("Factory.QOR"));

    std::vector<int> levels;
    for (const CLogLine& line : capture.Lines())
        if (line.logger == "Factory.QOR.Morvane") levels.push_back(line.level);
    // The levels come in the order of the texts above: constructor, entry, information, failed
    // assertion, exit.
    EXPECT_EQ((std::vector<int>{LOG_DBG, LOG_ENTER, LOG_INF, LOG_ASSERT, LOG_LEAVE}), levels);
}

// Three phases are told apart by renaming the object halfway: before binding, while bound, and
// after OnDestroy has unbound the client.
TEST_F(LogClientTest, BoundFromOnCreateUntilOnDestroy)
{
    factory->RegisterClass("0A0A0A0A-0000-4000-8000-000000000002", &CreateObjectOf<CLoggingToTheEnd>);
    factory->Configure("Fennow", "0A0A0A0A-0000-4000-8000-000000000002");
    SI<IObject> object(factory->CreateObject("Fennow", IObject::IID, nullptr), true);
    ASSERT_NE(nullptr, object.Get());
    // The bound logger keeps the name it was bound under; the statements of
    // the teardown look the name up again.
    object->SetObjectName("Renamed");
    // The temporary pointer gives its reference back at the end of this statement, so the Release
    // below drops the last one and starts the teardown.
    SI<ITestA>(object)->Value();
    object.Release();
    EXPECT_EQ(5u, capture.TextsOf("Factory.Fennow").size()) << "constructor, then the four of Value";
    // Only the destructor's line appears under the new name. Had the client still been bound, it
    // would have gone to Factory.Fennow as a sixth line.
    EXPECT_EQ(std::vector<std::string>{"удален"}, capture.TextsOf("Factory.Renamed"));
}

TEST_F(LogClientTest, WithoutObjectManagerTheConfiguredNameIsTheLogger)
{
    // The argument false gives a factory without an object manager, so there is no path to build a
    // name from.
    CFakeFactory* bare = new CFakeFactory(false);
    // The last argument false leaves the node without an identifier. With one, construction would
    // ask for the object manager and throw -401.
    CFakeSysObject* node = bare->NewNode("Morvane", nullptr, false);
    // Renamed before the object exists, so the count below shows that the configured name is used
    // and not the object's name.
    node->SetObjectName("Renamed");
    SI<ITestA> object(CreateObjectOf<CLogging>(node), true);
    // The object keeps its own reference on the node, so the test can drop the one it got from
    // NewNode.
    node->Release();
    // CreateObjectOf bypasses the factory's CreateObject, so the test performs the OnCreate step
    // itself before calling Value().
    SI<IObject>(object)->OnCreate();
    object->Value();
    EXPECT_EQ(5u, capture.TextsOf("Morvane").size());
    object.Release();
    // The object goes before its factory, whose last test reference is dropped here.
    bare->Release();
}

TEST_F(LogClientTest, PathLongerThan256BytesFallsBackToTheConfiguredName)
{
    // With "Factory." in front the path is 8 + 300 = 308 bytes, over the limit of 256.
    const std::string longName(300, 'n');
    factory->Configure(longName, kTypeId);
    SI<ITestA> object(factory->CreateObject(longName.c_str(), ITestA::IID, nullptr), true);
    ASSERT_NE(nullptr, object.Get());
    object->Value();
    // The fallback is used whole, not cut at 256, although the configured name is itself longer
    // than that. The constructor and Value() agree on it, hence all five lines.
    EXPECT_EQ(5u, capture.TextsOf(longName).size());
}

// One form of the trace lines: what is passed to the tracer and the two lines it must write. The
// entry text is compared exactly, the exit text by pattern because it carries a time.
struct TraceCase
{
    bool arrows;
    // Ignored when status is NULL, since SetStatus is then not called.
    int code;
    const char* status;  // NULL: no SetStatus
    const char* enter;
    const char* leave;  // regular expression
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TraceCase. Without it a failing case is printed as raw bytes.
void PrintTo(const TraceCase& c, std::ostream* out)
{
    std::ostream& os = *out;
    // A null status is replaced by words because streaming a null char pointer is undefined.
    os << (c.arrows ? "arrows " : "plain ") << c.code << " " << (c.status ? c.status : "no status");
}


class TraceLinesTest : public ::testing::TestWithParam<TraceCase>
{
protected:
    CLogCapture capture;
};

TEST_P(TraceLinesTest, EntryAndExitLines)
{
    const TraceCase& c = GetParam();
    {
        // The exit line is written by the destructor, so the tracer lives in a block of its own
        // that closes before the lines are read.
        CFuncTrace trace(log4cplus::Logger::getInstance("trace.test"), __FILE__, __LINE__, c.arrows);
        trace.Enter("Call(%s)", "x");
        // The status goes in as an argument to "%s", never as the format, so the case "50% %s"
        // must come out unchanged.
        if (c.status) trace.SetStatus(c.code, "%s", c.status);
    }
    const std::vector<CLogLine> lines = capture.Lines();
    // Exactly one entry and one exit line, whichever status was set; the checks below index both.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(LOG_ENTER, lines[0].level);
    EXPECT_EQ(c.enter, lines[0].text);
    EXPECT_EQ(LOG_LEAVE, lines[1].level);
    EXPECT_TRUE(std::regex_match(lines[1].text, std::regex(c.leave))) << lines[1].text;
    EXPECT_EQ("trace.test", lines[1].logger);
}

// A status shows when its code is not zero or its text is not empty: -401 with no text gives
// "(status:-401,)", while zero with an empty text gives no status part. The smallest int is
// written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(Forms, TraceLinesTest,
                         ::testing::Values(TraceCase{true, 0, nullptr, "----> Call(x)",
                                                     "<----Call\\(x\\) \\(time:[0-9]+ мс\\)"},
                                           TraceCase{true, -401, "", "----> Call(x)",
                                                     "<----Call\\(x\\) \\(status:-401,\\) \\(time:[0-9]+ мс\\)"},
                                           TraceCase{true, 0, "готово", "----> Call(x)",
                                                     "<----Call\\(x\\) \\(status:0,готово\\) \\(time:[0-9]+ мс\\)"},
                                           TraceCase{false, 0, nullptr, "Call(x)", "Call\\(x\\) \\(time:[0-9]+ мс\\)"},
                                           TraceCase{false, 0, "", "Call(x)", "Call\\(x\\) \\(time:[0-9]+ мс\\)"},
                                           TraceCase{true, -2147483647 - 1, "50% %s", "----> Call(x)",
                                                     "<----Call\\(x\\) \\(status:-2147483648,50% %s\\) "
                                                     "\\(time:[0-9]+ мс\\)"}));

// A logger whose level is set for one test and put back after it.
class LevelledLogger
{
public:
    // getInstance returns the same logger for the same name everywhere in the process, so the
    // level set here outlasts this object unless the destructor puts it back.
    explicit LevelledLogger(log4cplus::LogLevel level) : m_logger(log4cplus::Logger::getInstance("trace.levels"))
    {
        m_logger.setLogLevel(level);
        // The log client is told after the logger has changed, as in the other tests that change a
        // logger directly.
        LogConfigurationChanged();
    }
    ~LevelledLogger()
    {
        // NOT_SET_LOG_LEVEL makes the logger inherit its ancestor's level again.
        m_logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
        LogConfigurationChanged();
    }
    const log4cplus::Logger& Get() const { return m_logger; }

private:
    log4cplus::Logger m_logger;
};

TEST(TraceLevels, OnlyTheLevelsThatAreOnGetLines)
{
    CLogCapture capture;
    {
        // Declared before the tracer so that it is destroyed after it: the exit line must be
        // written while the level is still in force.
        const LevelledLogger leaveOnly(LOG_LEAVE);
        CFuncTrace trace(leaveOnly.Get(), __FILE__, __LINE__, true);
        // The entry level is off, yet the exit line must still name "Call(x)". The text of the
        // call therefore has to be kept even when no entry line is written.
        trace.Enter("Call(%s)", "x");
    }
    {
        // Warnings rank above both trace levels, so neither trace line appears, not even with an
        // error status set.
        const LevelledLogger warningsOnly(LOG_WAR);
        CFuncTrace trace(warningsOnly.Get(), __FILE__, __LINE__, true);
        trace.Enter("Call(%s)", "y");
        trace.SetStatus(-1, "%s", "ошибка");
        CLogMessage(warningsOnly.Get(), LOG_DBG, __FILE__, __LINE__).Write("%s", "debug");
        CLogMessage(warningsOnly.Get(), LOG_WAR, __FILE__, __LINE__).Write("%s", "warning");
    }
    const std::vector<CLogLine> lines = capture.Lines();
    // One exit line from the first block and one warning from the second; the debug message and
    // the second tracer add nothing.
    ASSERT_EQ(2u, lines.size()) << capture.All();
    EXPECT_EQ(LOG_LEAVE, lines[0].level);
    EXPECT_TRUE(std::regex_match(lines[0].text, std::regex("<----Call\\(x\\) \\(time:[0-9]+ мс\\)"))) << lines[0].text;
    EXPECT_EQ(LOG_WAR, lines[1].level);
    EXPECT_EQ("warning", lines[1].text);
}

// The log is UTF-8 in any locale (the tool's KOI8-R, a host's Windows-1251):
// the kit's -401 message reads as the Russian it is, and the rest of a line
// passes as it is given, nothing in it guessed at.
class LogLineLocale : public testing::TestWithParam<const char*>
{};

TEST_P(LogLineLocale, NullInterfaceMessageReadsAsRussian)
{
    CLogCapture capture;
    // The locale has to be in place before the message is written, and it stays until the end of
    // the test.
    const test_support::CThreadLocale locale(GetParam());
    // A machine lacking the locale fails the test here rather than passing it under some other
    // one.
    ASSERT_TRUE(locale.Made()) << GetParam();
    CLogMessage(log4cplus::Logger::getRoot(), LOG_ERR, __FILE__, __LINE__)
        .Write("ёж %s [  ] (%s)", kNullInterfaceMessage, test_support::kKoi8rAccessDenied);
    // Comparing the whole list also catches a line written twice. The KOI8-R bytes appear
    // unchanged on the expected side, while the null-interface message is replaced by its Russian
    // text.
    EXPECT_EQ(
        std::vector<std::string>{std::string("ёж ") + kNullInterfaceRussian + " [  ] (" + kKoi8rAccessDenied + ")"},
        capture.TextsAt(LOG_ERR));
}

INSTANTIATE_TEST_SUITE_P(Locales, LogLineLocale, testing::Values(kToolLocale, kHostLocale, "C"));

// A statement reaches log4cplus only when an appender receives it: on the
// logger itself, or on an ancestor while the loggers between are additive.
// Nobody receiving it, nothing is formatted or handed on.
struct HeardCase
{
    const char* logger;
    // The appender goes on "heard", the ancestor of every logger in the table, not on the logger
    // itself.
    bool appenderOnParent;
    // Applies to the tested logger alone; false cuts it off from the appenders of its parent and
    // of the root.
    bool additive;
    bool captureOnRoot;
    bool heard;
};

class LinesNobodyReceives : public ::testing::TestWithParam<HeardCase>
{};

TEST_P(LinesNobodyReceives, AreNeitherFormattedNorHandedOn)
{
    // Some cases make no capture, so the library is initialised here. Being static, it is set up
    // once and survives all the cases that run this body.
    static log4cplus::Initializer logging;
    const HeardCase& c = GetParam();
    // Made only on request, because a capture is itself a receiver and would change the answer of
    // the cases that want none.
    std::unique_ptr<CLogCapture> rootCapture(c.captureOnRoot ? new CLogCapture() : nullptr);
    log4cplus::Logger parent = log4cplus::Logger::getInstance("heard");
    log4cplus::Logger logger = log4cplus::Logger::getInstance(c.logger);
    // log4cplus appenders carry their own reference count, so this pointer and the one given to
    // the logger share it. The appender stays readable whether or not it was attached.
    log4cplus::helpers::SharedObjectPtr<test_support::CCaptureAppender> own(new test_support::CCaptureAppender());
    if (c.appenderOnParent) parent.addAppender(log4cplus::SharedAppenderPtr(own.get()));
    logger.setAdditivity(c.additive);
    LogConfigurationChanged();

    EXPECT_EQ(c.heard, IsHeard(logger, LOG_INF));
    // Even a case with a willing appender must report false while the level is off.
    logger.setLogLevel(LOG_WAR);
    LogConfigurationChanged();
    EXPECT_FALSE(IsHeard(logger, LOG_INF)) << "a level that is off";
    logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    LogConfigurationChanged();
    CLogMessage(logger, LOG_INF, __FILE__, __LINE__).Write("line %d", 1);
    // Both possible receivers are added up, so a heard line must arrive exactly once. For
    // "heard.child" with only the root capture that is 0 + 1.
    const size_t received = own->Lines().size() + (rootCapture ? rootCapture->Lines().size() : 0);
    EXPECT_EQ(c.heard ? 1u : 0u, received);

    logger.setAdditivity(true);
    // Loggers persist between cases. An appender left on "heard" would make the last case, which
    // expects silence, receive its line.
    parent.removeAllAppenders();
    LogConfigurationChanged();
}

// The two "heard.alone" cases have an appender on the parent or on the root, but additivity is
// off, so neither receives. The last case is additive all the way up and finds no appender at all.
INSTANTIATE_TEST_SUITE_P(Appenders, LinesNobodyReceives,
                         ::testing::Values(HeardCase{"heard.child", true, true, false, true},
                                           HeardCase{"heard.child.grandchild", true, true, false, true},
                                           HeardCase{"heard.child", false, true, true, true},
                                           HeardCase{"heard.alone", true, false, false, false},
                                           HeardCase{"heard.alone", false, false, true, false},
                                           HeardCase{"heard.child", false, true, false, false}));

// The kit's log settings switch a logger's level while the kit runs: its
// lines of that level are heard, whole, from the switch on, and no longer
// once it is switched off again.
TEST(LogLevelSwitch, LinesAreHeardFromTheSwitchOn)
{
    test_support::CTempDir dir;
    // Builds a complete configuration for one level. Additivity is off so that lines reach this
    // file only, and Append is true because reopening the file at the next switch would otherwise
    // erase the earlier lines.
    const auto settings = [&dir](const char* level) {
        log4cplus::helpers::Properties properties;
        properties.setProperty("log4cplus.logger.switched", std::string(level) + ", switched");
        properties.setProperty("log4cplus.additivity.switched", "false");
        properties.setProperty("log4cplus.appender.switched", "log4cplus::FileAppender");
        properties.setProperty("log4cplus.appender.switched.File", dir / "switched.log");
        properties.setProperty("log4cplus.appender.switched.Append", "true");
        properties.setProperty("log4cplus.appender.switched.layout", "log4cplus::PatternLayout");
        properties.setProperty("log4cplus.appender.switched.layout.ConversionPattern", "%m%n");
        return properties;
    };
    log4cplus::Logger logger = log4cplus::Logger::getInstance("switched");
    // The middle step alone turns debug on; going back to INFO shows that the switch works in both
    // directions.
    const char* const levels[] = {"INFO", "DEBUG", "INFO"};
    for (int i = 0; i < 3; ++i) {
        ApplyLogSettings(settings(levels[i]));
        EXPECT_EQ(i == 1, IsHeard(logger, LOG_DBG)) << levels[i];
        CLogMessage(logger, LOG_DBG, __FILE__, __LINE__).Write("line %d at %s", i, levels[i]);
        CLogMessage(logger, LOG_INF, __FILE__, __LINE__).Write("line %d", i);
    }
    // The appender is removed before the file is read, so that its file is no longer held open.
    logger.removeAllAppenders();
    logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    LogConfigurationChanged();
    EXPECT_EQ("line 0\nline 1 at DEBUG\nline 1\nline 2\n", test_support::ReadFile(dir / "switched.log"));
}

// An appender that, handed a line of "answer.asked", logs one of its own on
// "answer.reply" before it keeps what it was handed.
class CAnsweringAppender : public log4cplus::Appender
{
public:
    // log4cplus needs destructorImpl called from the most derived destructor: it calls the virtual
    // close(), which is out of reach once the base destructor runs.
    ~CAnsweringAppender() override { destructorImpl(); }
    void close() override {}
    std::vector<std::string> kept;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        // The reply goes to a sibling logger, not a child, so it does not come back to this
        // appender and recurse.
        CLogMessage(log4cplus::Logger::getInstance("answer.reply"), LOG_INF, __FILE__, __LINE__)
            .Write("reply to %s", event.getMessage().c_str());
        // The event is read again after the nested line was logged. If the two lines shared
        // storage, the reply's name and text would be kept here instead.
        kept.push_back(event.getLoggerName() + ": " + event.getMessage());
    }
};

// A line logged while another is being handed on (by an appender) leaves
// that one whole.
TEST(LogLines, ALineLoggedWhileOneIsHandedOnLeavesItWhole)
{
    static log4cplus::Initializer logging;
    log4cplus::Logger asked = log4cplus::Logger::getInstance("answer.asked");
    log4cplus::Logger reply = log4cplus::Logger::getInstance("answer.reply");
    log4cplus::helpers::SharedObjectPtr<CAnsweringAppender> answering(new CAnsweringAppender());
    log4cplus::helpers::SharedObjectPtr<CCaptureAppender> replies(new CCaptureAppender());
    asked.addAppender(log4cplus::SharedAppenderPtr(answering.get()));
    reply.addAppender(log4cplus::SharedAppenderPtr(replies.get()));
    // Without additivity neither line reaches an appender further up, so each list holds just what
    // its own logger was given.
    asked.setAdditivity(false);
    reply.setAdditivity(false);
    LogConfigurationChanged();
    // Twice, so that the second line also shows that nothing is left over from the reply nested in
    // the first.
    for (int i = 1; i <= 2; ++i) CLogMessage(asked, LOG_INF, __FILE__, __LINE__).Write("asked %d", i);
    asked.removeAllAppenders();
    reply.removeAllAppenders();
    asked.setAdditivity(true);
    reply.setAdditivity(true);
    LogConfigurationChanged();
    // Still readable after removeAllAppenders, because the local pointer keeps a reference to the
    // appender.
    EXPECT_EQ((std::vector<std::string>{"answer.asked: asked 1", "answer.asked: asked 2"}), answering->kept);
    std::vector<std::string> answers;
    for (const CLogLine& line : replies->Lines()) answers.push_back(line.logger + ": " + line.text);
    EXPECT_EQ((std::vector<std::string>{"answer.reply: reply to asked 1", "answer.reply: reply to asked 2"}), answers);
}

// Each line of a thread carries its own logger, level, text and source file,
// whatever the line before it carried.
TEST(LogLines, EachCarriesItsOwnLoggerLevelTextAndFile)
{
    // The order matters: a text of 312 characters is followed by a short one, then an empty one,
    // and the first logger returns at the end. Anything carried over from the previous line would
    // show in one of these steps.
    const CLogLine lines[] = {
        {"lines.first", LOG_INF, std::string(300, 'x') + " a long line", "first/source/file.cpp"},
        {"lines.second.deeper", LOG_WAR, "short", ""},
        {"lines", LOG_ERR, "", "b.cpp"},
        {"lines.first", LOG_DBG, "after an empty one", "c.cpp"},
    };
    CLogCapture capture;
    for (const CLogLine& line : lines)
        CLogMessage(log4cplus::Logger::getInstance(line.logger), line.level,
                    line.file.empty() ? nullptr : line.file.c_str(), 1)
            .Log(line.text.c_str());
    const std::vector<CLogLine> got = capture.Lines();
    // Fatal, since the loop runs over the captured lines and would read past the array if there
    // were more of them than expected.
    ASSERT_EQ(std::size(lines), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(lines[i].logger, got[i].logger) << i;
        EXPECT_EQ(lines[i].level, got[i].level) << i;
        EXPECT_EQ(lines[i].text, got[i].text) << i;
        EXPECT_EQ(lines[i].file, got[i].file) << i;
    }
}

TEST(DateTime, DifferencesInMillisecondsAndHours)
{
    // From 10:00:00.250 to 10:00:01.750 is 1500 ms; the sign follows the order of the operands.
    const CDateTime a(2016, 2, 9, 10, 0, 0, 250);
    const CDateTime b(2016, 2, 9, 10, 0, 1, 750);
    EXPECT_EQ(1500, b.DiffMs(a));
    EXPECT_EQ(-1500, a.DiffMs(b));
    const CDateTime c(2016, 2, 9, 12, 59, 59, 999);
    // The span is 2 h 59 min 59.749 s, which gives 2 whole hours. The reverse gives -2, where
    // rounding down would give -3.
    EXPECT_EQ(2, c.DiffHours(a));
    EXPECT_EQ(-2, a.DiffHours(c)) << "truncated toward zero";
    // The longest result fits: 20 characters for LLONG_MIN, a space, 4 bytes of UTF-8 for the unit
    // and the terminator make 26.
    char buffer[32];
    CFuncTrace::FormatElapsed(b.DiffMs(a), buffer);
    EXPECT_STREQ("1500 мс", buffer);
    // Zero, a negative value and both ends of the range. LLONG_MIN has no positive counterpart, so
    // it cannot be formatted by simply negating it.
    for (const long long elapsed : {0LL, -1500LL, LLONG_MAX, LLONG_MIN}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%lld мс", elapsed);
        CFuncTrace::FormatElapsed(elapsed, buffer);
        EXPECT_STREQ(expected, buffer) << elapsed;
    }

    std::int64_t when = 0;
    ASSERT_TRUE(a.ToSeconds(&when));
    // ToSeconds yields whole seconds, so the 250 ms are handed back separately; only then is the
    // difference zero.
    const CDateTime back(when, 250);
    EXPECT_EQ(0, back.DiffMs(a));
    EXPECT_EQ(2016, back.Year());
    EXPECT_EQ(9, back.Day());
}

TEST_F(LogClientTest, EnvironmentDumpMasksSecrets)
{
    // Set on the root node, not on the object, so the dump has to go up the tree to find these
    // two.
    factory->RootNode()->SetEnvVar("profile", "/var/lib/qor/");
    factory->RootNode()->SetEnvVar("ProxyUserPass", test_support::kProxyUserPass);
    SI<ITestA> qor(factory->CreateObject("QOR", ITestA::IID, nullptr), true);
    SI<IObject> asObject(qor);
    asObject->SetEnvVar("KeyPassword", test_support::kKeyPassword);
    asObject->SetEnvVar("Terminal", "T1");
    // A value shown is one line, whatever bytes it holds.
    asObject->SetEnvVar("Location", "shop\nforged");
    asObject->SetEnvVar("DbPass", test_support::kDbPassword);
    // Drops the constructor's line, leaving only what the dump writes.
    capture.Clear();

    // LogEnvironment is not part of ITestA. The cast holds because the fixture registered CLogging
    // for this type.
    CLogging* object = static_cast<CLogging*>(qor.Get());
    object->LogEnvironment();
    // The object's own variables come first, then the root's, each group sorted by name: DbPass
    // was set last but leads. Uppercase sorts before lowercase, so ProxyUserPass precedes profile.
    // The line break in Location appears as a backslash and an n.
    const std::vector<std::string> expected = {"Переменные окружения QOR",   "DbPass = \"********\"",
                                               "KeyPassword = \"********\"", "Location = \"shop\\nforged\"",
                                               "Terminal = \"T1\"",          "ProxyUserPass = \"********\"",
                                               "profile = \"/var/lib/qor/\""};
    EXPECT_EQ(expected, capture.TextsOf("Factory.QOR"));
    for (const CLogLine& line : capture.Lines()) {
        EXPECT_EQ(LOG_INF, line.level);
        EXPECT_EQ(std::string::npos, line.text.find("secret")) << line.text;
        // The size is tested first because size() - 12 would wrap around for a shorter name.
        // Twelve is the length of "log_client.h".
        EXPECT_TRUE(line.file.size() >= 12 && line.file.compare(line.file.size() - 12, 12, "log_client.h") == 0)
            << line.file;
    }
}

TEST(LogEnvironment, ObjectWithoutVariablesWritesTheHeadingOnly)
{
    CLogCapture capture;
    // No parent, no factory and identifier 0: the logger is then simply the configured name.
    CFakeSysObject* node = new CFakeSysObject("Lonely", nullptr, nullptr, 0);
    SI<ITestA> object(CreateObjectOf<CLogging>(node), true);
    node->Release();
    capture.Clear();
    static_cast<CLogging*>(object.Get())->LogEnvironment();
    EXPECT_EQ(std::vector<std::string>{"Переменные окружения Lonely"}, capture.TextsOf("Lonely"));
}

TEST(LogEnvironment, SecretNames)
{
    // The two rules are checked separately against one table, because a name can be masked without
    // being taken for a password.
    for (const CSecretName& row : kSecretNames) {
        EXPECT_EQ(row.secret, IsSecretSetting(row.name)) << row.name;
        EXPECT_EQ(IsPasswordRow(row.name), MayBePassword(row.name)) << row.name;
    }
    for (const char* name : {"password", "AdminPASS", "PROXYUSERPASS", "CardPIN", ""})
        EXPECT_TRUE(IsSecretSetting(name)) << name;
    for (const char* name : {"ProxyHost", "EchoURL"}) EXPECT_FALSE(IsSecretSetting(name)) << name;
}

// Each variable's line shows the value only for a setting the kit reads
// that is no password: a name it does not know, mistyped or not, is masked.
TEST_F(LogClientTest, EnvironmentMasksEveryNameTheRuleTakes)
{
    SI<ITestA> qor(factory->CreateObject("QOR", ITestA::IID, nullptr), true);
    SI<IObject> asObject(qor);
    // Masked names all get the same password as their value, so one search over the output finds a
    // leak through any of them.
    for (const CSecretName& row : kSecretNames) asObject->SetEnvVar(row.name, row.secret ? kKeyPassword : "shown");
    capture.Clear();
    static_cast<CLogging*>(qor.Get())->LogEnvironment();
    const std::vector<std::string> texts = capture.TextsOf("Factory.QOR");
    for (const CSecretName& row : kSecretNames) {
        const std::string line = std::string(row.name) + " = \"" + (row.secret ? "********" : "shown") + "\"";
        // Exactly one line per name: a missing variable and a repeated one both fail.
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), line)) << line;
    }
    for (const std::string& text : texts) EXPECT_EQ(std::string::npos, text.find(kKeyPassword)) << text;
}

// Where INF is not heard the variables are not even looked at.
TEST(LogEnvironment, NothingIsReadWhenInfoIsOff)
{
    CLogCapture capture;
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Quiet");
    // Set before the object is made, so the constructor's debug line is silent too and the capture
    // needs no clearing.
    logger.setLogLevel(LOG_WAR);
    LogConfigurationChanged();
    CFakeSysObject* node = new CFakeSysObject("Quiet", nullptr, nullptr, 0);
    node->SetEnvVar("KeyPasword", kKeyPassword);
    SI<ITestA> object(CreateObjectOf<CLogging>(node), true);
    // The object still holds the node, which is why the read counter can be asked for later
    // through the raw pointer.
    node->Release();
    // Taken after construction, so reads made while the object was built do not count against the
    // dump.
    const int before = node->EnvVarReads();
    static_cast<CLogging*>(object.Get())->LogEnvironment();
    // The level is put back before the checks, since the logger outlives the test.
    logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    LogConfigurationChanged();
    EXPECT_EQ(before, node->EnvVarReads());
    EXPECT_TRUE(capture.TextsOf("Quiet").empty());
}

}  // namespace
