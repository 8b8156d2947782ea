// The core's cheque-builder manager with the script module and real Python:
// created through the factory as the core creates it, on objects of the
// test module "plinthprobe".
#include "cheque_builder_interface.h"
#include "factory.h"
#include "log_levels.h"
#include "module_interface.h"
#include "module_loader_interface.h"
#include "module_memory_interface.h"
#include "probe_objects.h"
#include "string_interface.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "test_paths.h"
#include "xml_interface.h"
#include "support/TestSecrets.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>

using test_support::CLogCapture;
using test_support::CTempDir;
using ulmarsh::SI;

namespace {

// Runs the cheque builder end to end. Each test builds a factory from an XML configuration, takes
// a manager from it, gives the manager a script path and builds cheques; between them the tests
// check the text, the log and whether the plinth library is loaded. The fixture holds the factory,
// card, directory and log of one test, and Start has to run before Manager, Create or Card, which
// all go through the factory. ScriptTable covers single script outcomes; the tests after it cover
// properties, loading, the memory limit, threads and shutdown.
const char* const kCardNumber = test_support::kChequeCardNumber;

// shared: the manager is created once, as the core's configuration has it.
std::string Config(const std::string& memoryLimit, bool shared)
{
    // The start tag of the outer ChequeBuilder is left open here so that the next line can close
    // it with or without the shared attribute. An empty limit leaves out the config element, and
    // the manager then works with its own default.
    return std::string(
               "<WYR_Config version='2.0'><module name='kestrin'/><module name='plinthprobe'/>"
               "<object name='Factory'>"
               "<object name='XmlView' typeid='81759927-5688-43fa-AD04-F738724D8BC4'/>"
               "<object name='String' typeid='A5F38DBF-A217-42ed-A868-3CDAD913A6CF'/>"
               "<object name='ProbeOperation' typeid='91A7E000-0000-4000-8000-000000000003'/>"
               "<object name='ProbeUnbound' typeid='91A7E000-0000-4000-8000-000000000004'/>"
               "<object name='ChequeBuilder' typeid='8BF63749-2A93-4bd3-9593-1428FC6E5F08'") +
           (shared ? " shared='true'>" : ">") +
           (memoryLimit.empty() ? std::string() : "<config MemoryLimit='" + memoryLimit + "'/>") +
           "<object name='ChequeBuilder' typeid='08F91FB1-EEF1-49ab-BD11-E766C5B6379E'>"
           "<object name='PythonObjectFactory' typeid='B8EADD3B-56BD-46eb-97EB-B699713E7070'/>"
           "</object></object></object></WYR_Config>";
}

// The saved form of a card with a favourite item and two items.
const char* const kCardXml =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<Card class_id='91A7E000-0000-4000-8000-000000000002' version='1'>"
    "<ObjectData pan='4276123456789012' holder='Иван Петров' level='3'>"
    "<Favourite class_id='91A7E000-0000-4000-8000-000000000001' version='1'>"
    "<ObjectData name='Кофе' price='150'/></Favourite>"
    "<Items class_id='99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0' version='1'><ObjectData>"
    "<item class_id='91A7E000-0000-4000-8000-000000000001' version='1'><ObjectData name='Чай' price='90'/></item>"
    "<item class_id='91A7E000-0000-4000-8000-000000000001' version='1'><ObjectData name='Сок' price='120'/></item>"
    "</ObjectData></Items></ObjectData></Card>";

// RTLD_NOLOAD gives a handle only when the library is already in the process and never loads it. A
// handle obtained this way still adds a reference, so it has to be closed again; otherwise the
// check itself would keep the library loaded and the later unload checks would fail.
bool IsLoaded(const std::string& name)
{
    const std::string path = std::string(MODULE_DIRECTORY) + "/lib" + name + ".so.1";
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

class ChequeBuilderTest : public ::testing::Test
{
protected:
    // A test may already have called Stop itself; the second call then finds a null factory and
    // returns early.
    void TearDown() override { Stop(); }

    // Returns void because the ASSERT macros leave the function with a plain return.
    void Start(const std::string& memoryLimit = "", bool shared = false)
    {
        TiXmlDocument doc;
        doc.Parse(Config(memoryLimit, shared).c_str());
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
        factory = ulmarsh::CFactory::Build(doc.RootElement(), MODULE_DIRECTORY);
        ASSERT_NE(nullptr, factory);
        ASSERT_EQ(0, factory->Init());
    }

    // The card was restored by this factory, so its reference goes before the factory shuts down.
    // Setting the pointer to null is what makes a repeated call harmless.
    void Stop()
    {
        card.Release();
        if (factory == nullptr) return;
        factory->Shutdown();
        factory->Release();
        factory = nullptr;
    }

    // A new manager, as the core's InitChequeBuilder creates it.
    SI<IChequeBuilder> Manager()
    {
        // The result is cast directly to IChequeBuilder, so the interface id passed to
        // CreateObject and the type of the cast must always name the same interface.
        SI<IChequeBuilder> manager;
        manager.Attach(
            static_cast<IChequeBuilder*>(factory->CreateObject("ChequeBuilder", IChequeBuilder::IID, nullptr)));
        EXPECT_NE(nullptr, manager.Get());
        return manager;
    }

    SI<ulmarsh::Interface> Create(const char* name)
    {
        SI<ulmarsh::Interface> object;
        object.Attach(factory->CreateObject(name, ulmarsh::Interface::IID, nullptr));
        return object;
    }

    // The test card, restored from its saved form.
    ulmarsh::Interface* Card()
    {
        // The first call restores the card and later calls return the same object, so a test can
        // use Card() in every Run. The fixture keeps the reference, and the pointer is good until
        // Stop. The creation takes no lock, which is why the thread tests call it before they
        // start a thread.
        if (card.Get() != nullptr) return card.Get();
        SI<ulmarsh::IXml> xml;
        xml.Attach(static_cast<ulmarsh::IXml*>(factory->CreateObject("XmlView", ulmarsh::IXml::IID, nullptr)));
        EXPECT_EQ(0, xml->LoadFromString(kCardXml));
        card.Attach(factory->RestoreObjectFromXml(xml.Get(), nullptr));
        EXPECT_NE(nullptr, card.Get());
        return card.Get();
    }

    // Runs function of the script text (written to a file) and gives the
    // built text, or "<none>" when BuildCheque said false.
    std::string Run(IChequeBuilder* manager, const std::string& function, ulmarsh::Interface* request,
                    ulmarsh::Interface* response, bool succeeded = true)
    {
        // Each run gets a new string object, so text from an earlier cheque cannot show up in a
        // later result. It is read only after BuildCheque said true, which keeps a refused cheque
        // apart from an empty one.
        SI<ulmarsh::IString> out = Create("String");
        if (!manager->BuildCheque(function.c_str(), request, response, succeeded, out.Get())) return "<none>";
        return out->GetString();
    }

    // Every script gets the same file name, so a test can write the script once and later name it
    // as dir / "script.py" without keeping the returned path.
    std::string Script(const std::string& text) { return dir.Write("script.py", text); }

    // Gives -1 both when the loader has no information on the module and when the module does not
    // offer IModuleMemory, so a caller that expects more than 0 catches either case.
    int32_t MemoryUsage()
    {
        SI<ulmarsh::IModuleLoader> loader(factory);
        ulmarsh::IModuleInfo* info = loader->GetModuleInfo("plinth");
        if (info == nullptr) return -1;
        auto* memory = static_cast<IModuleMemory*>(info->QueryInterface(IModuleMemory::IID));
        return memory != nullptr ? memory->GetMemoryUsage() : -1;
    }

    // Set by Start and given back by Stop; null outside that span.
    ulmarsh::IFactory* factory = nullptr;
    SI<ulmarsh::ISerializible2Xml> card;
    CTempDir dir;
    CLogCapture log;
};

// One script with the outcome it must have. The log part is compared only when level is not 0.
struct ScriptCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and consist of
    // letters, digits or underscores.
    const char* name;
    const char* source;    // NULL: no script file at all
    std::string expected;  // "<none>": BuildCheque gives false
    int level;             // of the one log line a failure gives, 0 for none
    // Text the log line must contain; it may span a line break, as in the rows that expect a
    // traceback.
    const char* logPart;
};

// Reads a property of the request, so it needs a real card, and the right holder in the result
// shows that the card's data reached the script. Several tests below use it too.
const char* const kCardHolderScript =
    "def AuthPointsCheque(request, response, succeeded):\n"
    "    return 'Держатель: ' + request.holder\n";

// The expected level follows the kind of failure: returning None is information, a result of
// another type or a missing function is a warning, and an exception or an unreadable file is an
// error. Property values are texts, so ExtensionModule turns the price '150' into a Decimal before
// dividing by 100, which gives 1.5. ExceptionNamingTheCard expects *** where the script put the
// card number into its message.
const std::vector<ScriptCase> kScripts = {
    {"Text", "def AuthPointsCheque(request, response, succeeded):\n    return 'чек ' + str(succeeded)\n", "чек True", 0,
     ""},
    {"Cyrillic", kCardHolderScript, "Держатель: Иван Петров", 0, ""},
    {"ExtensionModule",
     "import decimal\ndef AuthPointsCheque(request, response, succeeded):\n"
     "    return str(decimal.Decimal(request.Favourite.price) / 100)\n",
     "1.5", 0, ""},
    {"None", "def AuthPointsCheque(request, response, succeeded):\n    return None\n", "<none>", ulmarsh::LOG_INF,
     "не построила чек"},
    {"NotText", "def AuthPointsCheque(request, response, succeeded):\n    return 42\n", "<none>", ulmarsh::LOG_WAR,
     "вернула не текст, а int"},
    {"Exception", "def AuthPointsCheque(request, response, succeeded):\n    return str(int(request.pan) // 0)\n",
     "<none>", ulmarsh::LOG_ERR, "ZeroDivisionError: integer division or modulo by zero\nTraceback"},
    {"ExceptionNamingTheCard",
     "def AuthPointsCheque(request, response, succeeded):\n    raise ValueError('карта ' + request.pan)\n", "<none>",
     ulmarsh::LOG_ERR, "ValueError: карта ***\nTraceback"},
    {"ReadOnly", "def AuthPointsCheque(request, response, succeeded):\n    request.pan = '1'\n", "<none>",
     ulmarsh::LOG_ERR, "AttributeError: объект только для чтения"},
    // The objects' own frames, as the traceback has always named them.
    {"MissingProperty", "def AuthPointsCheque(request, response, succeeded):\n    return request.balance\n", "<none>",
     ulmarsh::LOG_ERR, "  File \"<string>\", line 23, in __getattr__"},
    {"Deleting", "def AuthPointsCheque(request, response, succeeded):\n    del request.pan\n", "<none>",
     ulmarsh::LOG_ERR, "  File \"<string>\", line 29, in __delattr__"},
    {"Setting", "def AuthPointsCheque(request, response, succeeded):\n    request.pan = '1'\n", "<none>",
     ulmarsh::LOG_ERR, "  File \"<string>\", line 26, in __setattr__"},
    {"MissingFunction", "def RefundCheque(request, response, succeeded):\n    return 'x'\n", "<none>", ulmarsh::LOG_WAR,
     "нет функции AuthPointsCheque"},
    {"SyntaxError", "def AuthPointsCheque(request, response, succeeded)\n    return 'x'\n", "<none>", ulmarsh::LOG_ERR,
     "SyntaxError"},
    {"MissingFile", nullptr, "<none>", ulmarsh::LOG_ERR, "Не удалось прочитать файл скрипта"},
};

// Joins the fixture with the table's parameter, so each row runs with its own factory, directory
// and log.
class ScriptTable : public ChequeBuilderTest, public ::testing::WithParamInterface<ScriptCase>
{};

TEST_P(ScriptTable, GivesTheTextOrFalseWithOneLogLineAndNoCardData)
{
    const ScriptCase& row = GetParam();
    Start();
    SI<IChequeBuilder> manager = Manager();
    // A row without source writes no file, so the path names one that does not exist.
    const std::string path = row.source != nullptr ? Script(row.source) : dir / "missing.py";
    manager->SetScriptPath(path.c_str());
    EXPECT_STREQ(path.c_str(), manager->GetScriptPath());
    // Setting the path loads the module, which logs lines of its own; clearing here leaves only
    // what the build writes for the counts below.
    log.Clear();

    EXPECT_EQ(row.expected, Run(manager.Get(), "AuthPointsCheque", Card(), nullptr));

    if (row.level != 0) {
        // The message must appear once at the expected level and the script's path once at any
        // level, so a failure that is reported twice fails the row.
        EXPECT_EQ(1, log.Count(row.logPart, row.level)) << log.All();
        EXPECT_EQ(1, log.Count(path)) << log.All();
    }
    EXPECT_EQ(0, log.Count(kCardNumber)) << log.All();
    // The script's failure leaves the builder working.
    Script(kCardHolderScript);
    manager->SetScriptPath((dir / "script.py").c_str());
    // Only the row without a file builds a second time: its manager moves from missing.py to
    // script.py and must then give the holder's text.
    if (row.source == nullptr) {
        EXPECT_EQ("Держатель: Иван Петров", Run(manager.Get(), "AuthPointsCheque", Card(), nullptr));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTable, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

TEST_F(ChequeBuilderTest, ScriptsReadPropertiesNestedObjectsCollectionsAndXml)
{
    Start();
    SI<IChequeBuilder> manager = Manager();
    manager->SetScriptPath(
        Script(
            "def GetInfoCheque(card, response, succeeded):\n"
            "    return '|'.join([card.interface_id, card.type_name, card.pan[-4:], card.level,\n"
            "                     card.Favourite.name, str(len(card.Items)), card.Items[1].name, card.Items[1].price,\n"
            "                     str(card.xml.startswith('<?xml') and 'class_id' in card.xml), repr(response)])\n"
            "def ReverseCheque(operation, response, succeeded):\n"
            "    return '|'.join([operation.type_name, operation.OperType, operation.ErrorCode,\n"
            "                     operation.Request.holder, operation.Request.Items[0].name, str(succeeded)])\n")
            .c_str());

    // The last four characters of the pan 4276123456789012 are 9012, and index 1 is the second of
    // the two items. The level is joined without str(), which works only because it is a text.
    // ProbeUnbound is passed as the response, yet the script sees None. The temporary that holds
    // it lives until the whole statement ends, so its raw pointer stays valid during the run.
    EXPECT_EQ("plinth_test::IProbeCard(1.0)|plinth_test::IProbeCard *|9012|3|Кофе|2|Сок|120|True|None",
              Run(manager.Get(), "GetInfoCheque", Card(), Create("ProbeUnbound").Get()));

    SI<plinth_test::IProbeOperation> operation = Create("ProbeOperation");
    operation->SetOperType("AuthPoints(Payment)");
    int code = -5;
    operation->SetErrorCode(code);
    operation->SetRequest(Card());
    // The card is reached here through the operation's Request property, items included. The code
    // -5 arrives as the text '-5', since join accepts nothing but strings, and the last argument
    // of Run becomes Python's False.
    EXPECT_EQ("plinth_test::IProbeOperation *|AuthPoints(Payment)|-5|Иван Петров|Чай|False",
              Run(manager.Get(), "ReverseCheque", operation.Get(), nullptr, false));
}

// "xml" is printed when first read: before and after, the object lists the
// same names in the same order, and the text is the saved form's document
// text, the same str object each time.
TEST_F(ChequeBuilderTest, XmlTextIsTheSavedFormsDocumentTextWhenRead)
{
    Start();
    SI<IChequeBuilder> manager = Manager();
    // The parts of a tuple are evaluated from left to right, so repr and dir run before hasattr,
    // which itself reads xml. Putting hasattr first would make the "before" values come from an
    // object whose xml was already read.
    manager->SetScriptPath(Script("def GetInfoCheque(card, response, succeeded):\n"
                                  "    before = (repr(card), dir(card), hasattr(card, 'xml'))\n"
                                  "    text = card.xml\n"
                                  "    after = (repr(card), dir(card), getattr(card, 'xml') is text)\n"
                                  "    names = ','.join(before[1])\n"
                                  "    return '|'.join([str(before == after[:2] + (True,)), before[0], names, text])\n")
                               .c_str());
    SI<ulmarsh::IXml> saved;
    // Saves the same card a second time, apart from the builder, to have a text to compare with
    // what the script read.
    saved.Attach(factory->SaveObjectToXml("IProbeCard", SI<ulmarsh::ISerializible2Xml>(Card()).Get(), 0));
    ASSERT_NE(nullptr, saved.Get());

    // The two lists of names differ in order on purpose: repr keeps the form's order with the
    // kit's three names at the end, while dir() sorts, which puts the capitalised Favourite and
    // Items first.
    EXPECT_EQ(std::string("True|<KitObject pan, holder, level, Favourite, Items, interface_id, type_name, xml>|") +
                  "Favourite,Items,holder,interface_id,level,pan,type_name,xml|" + saved->GetXmlText(0),
              Run(manager.Get(), "GetInfoCheque", Card(), nullptr));
}

TEST_F(ChequeBuilderTest, ExampleScriptRunsFromTheCoreModulesDirectory)
{
    Start();
    SI<IChequeBuilder> manager = Manager();
    const std::string path = std::string(MODULE_DIRECTORY) + "/script.py";
    manager->SetScriptPath(path.c_str());
    const std::string text = Run(manager.Get(), "AuthPointsCheque", Card(), nullptr);
    EXPECT_NE(std::string::npos, text.find("Начисление баллов")) << text;
    EXPECT_EQ(std::string::npos, text.find(kCardNumber));
    // These run with succeeded false and no response, so the example's functions must cope with
    // both. Only a refused cheque fails the check; the wording is not compared.
    for (const char* function :
         {"RefundCheque", "ActivateCheque", "AuthGiftCheque", "LinkCardCheque", "ReplaceCardCheque", "AuthDealsCheque",
          "DirectPointsCheque", "IssueDealCheque", "GetInfoCheque", "GetInfoDealsCheque", "ReverseCheque"})
        EXPECT_NE("<none>", Run(manager.Get(), function, Card(), nullptr, false)) << function;
    EXPECT_EQ(0, log.Count("", ulmarsh::LOG_ERR)) << log.All();
}

TEST_F(ChequeBuilderTest, FirstUseLoadsTheModuleAndTheLastManagerUnloadsIt)
{
    Start();
    SI<IChequeBuilder> first = Manager();
    SI<IChequeBuilder> second = Manager();
    // Creating managers is not enough to load the module; the first SetScriptPath does it.
    EXPECT_FALSE(IsLoaded("plinth"));
    first->SetScriptPath(Script(kCardHolderScript).c_str());
    EXPECT_TRUE(IsLoaded("plinth"));
    EXPECT_EQ(1, log.Count("plinth - загружен в память", ulmarsh::LOG_INF));
    EXPECT_EQ("Держатель: Иван Петров", Run(first.Get(), "AuthPointsCheque", Card(), nullptr));
    // A small interpreter stays well below the configured 8 MiB.
    const int32_t used = MemoryUsage();
    EXPECT_GT(used, 0);
    EXPECT_LT(used, 8 * 1024 * 1024);

    // The script path belongs to each manager, so the second one builds nothing although the
    // module is loaded and the first has a path.
    EXPECT_EQ("<none>", Run(second.Get(), "AuthPointsCheque", Card(), nullptr)) << "no path given to it";
    // The module has to stay while one manager is left and go with the last one, so the loaded
    // state is checked after each release.
    first.Release();
    EXPECT_TRUE(IsLoaded("plinth"));
    second.Release();
    EXPECT_EQ(1, log.Count("Все объекты ChequeBuilder удалены", ulmarsh::LOG_INF)) << log.All();
    EXPECT_EQ(1, log.Count("plinth - выгружен из памяти", ulmarsh::LOG_INF));
    EXPECT_FALSE(IsLoaded("plinth"));

    // A new manager loads it again and starts a fresh interpreter.
    SI<IChequeBuilder> third = Manager();
    // The script written for the first manager is still in the directory, so only the path has to
    // be set again.
    third->SetScriptPath((dir / "script.py").c_str());
    EXPECT_EQ("Держатель: Иван Петров", Run(third.Get(), "AuthPointsCheque", Card(), nullptr));
}

// A module-level counter shows whether the interpreter was started afresh.
const char* const kCounterScript =
    "calls = 0\n"
    "def AuthPointsCheque(request, response, succeeded):\n"
    "    global calls\n"
    "    calls += 1\n"
    "    return str(calls)\n";

TEST_F(ChequeBuilderTest, MemoryAboveTheLimitReloadsTheModuleAndScriptsGoOn)
{
    // An interpreter takes far more than 1000 bytes, so the limit is exceeded by ordinary use and
    // no large script is needed.
    Start("1000");
    SI<IChequeBuilder> manager = Manager();
    EXPECT_EQ(1, log.Count("Лимит памяти для использования в модуле PLINTH 1000 байт", ulmarsh::LOG_INF));
    manager->SetScriptPath(Script(kCounterScript).c_str());
    // The counter lives in the script's module, so a second "1" means that the interpreter was
    // started afresh; had it survived, the calls would give 1, 2 and 3. No request is needed, as
    // the script does not look at it.
    EXPECT_EQ("1", Run(manager.Get(), "AuthPointsCheque", nullptr, nullptr));
    EXPECT_EQ("1", Run(manager.Get(), "AuthPointsCheque", nullptr, nullptr));
    EXPECT_EQ("1", Run(manager.Get(), "AuthPointsCheque", nullptr, nullptr));
    // The second and third calls each need a reload before them, hence at least two. The count is
    // not pinned exactly, so a further reload after the last call is accepted as well.
    EXPECT_LE(2, log.Count("Исчерпан лимит - будет выполнена перезагрузка PLINTH", ulmarsh::LOG_INF)) << log.All();
    EXPECT_STREQ((dir / "script.py").c_str(), manager->GetScriptPath()) << "the path survives the reload";
}

TEST_F(ChequeBuilderTest, WithoutALimitTheInterpreterKeepsItsState)
{
    Start();
    SI<IChequeBuilder> manager = Manager();
    // The default limit is 10485760 bytes, that is 10 * 1024 * 1024, and the counter script stays
    // below it. The second call therefore reaches the same interpreter and gives "2".
    EXPECT_EQ(1, log.Count("Лимит памяти для использования в модуле PLINTH 10485760 байт", ulmarsh::LOG_INF));
    manager->SetScriptPath(Script(kCounterScript).c_str());
    EXPECT_EQ("1", Run(manager.Get(), "AuthPointsCheque", nullptr, nullptr));
    EXPECT_EQ("2", Run(manager.Get(), "AuthPointsCheque", nullptr, nullptr));
    EXPECT_EQ(0, log.Count("Исчерпан лимит"));
}

TEST_F(ChequeBuilderTest, TwoThreadsBuildChequesThroughTheirOwnManagers)
{
    Start();
    // The script and the card are made before the threads start, so the threads share them without
    // writing to either from this test.
    Script(kCardHolderScript);
    ulmarsh::Interface* request = Card();
    // Each thread appends only to its own vector, so the results need no lock.
    std::vector<std::string> results[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop changes it while the thread may still be
        // starting; the rest is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            SI<IChequeBuilder> manager = Manager();
            manager->SetScriptPath((dir / "script.py").c_str());
            for (int i = 0; i < 20; ++i) results[t].push_back(Run(manager.Get(), "AuthPointsCheque", request, nullptr));
        });
    }
    // Both threads must have ended before the results are read; each must then hold 20 equal
    // texts.
    for (std::thread& thread : threads) thread.join();
    for (const auto& texts : results) EXPECT_EQ(std::vector<std::string>(20, "Держатель: Иван Петров"), texts);
}

// The core's manager is shared: the factory's shutdown drops its last
// reference after a cash-register thread built cheques through it. A cheque
// takes the registry lock and then the factory's; the shutdown must not end
// the manager (registry lock) under the factory's lock, or the two threads
// can deadlock. ThreadSanitizer reports the opposite order even when no
// deadlock happens.
TEST_F(ChequeBuilderTest, SharedManagerUsedOnThreadsEndsAtShutdownInTheSameLockOrder)
{
    Start("", true);
    Script(kCardHolderScript);
    ulmarsh::Interface* request = Card();
    std::string text;
    std::thread cashier([&] {
        // This reference ends with the lambda, so after the join the factory is the one still
        // holding the shared manager.
        SI<IChequeBuilder> manager = Manager();
        manager->SetScriptPath((dir / "script.py").c_str());
        text = Run(manager.Get(), "AuthPointsCheque", request, nullptr);
    });
    cashier.join();
    EXPECT_EQ("Держатель: Иван Петров", text);
    // The cashier's reference is gone, but the module is still loaded: with a shared manager the
    // end of one user does not unload it, unlike the release of the last manager in the test above
    // that counts loads.
    EXPECT_TRUE(IsLoaded("plinth"));

    // Called here rather than left to TearDown, so that the log and the loaded state can be
    // checked after the shutdown.
    Stop();
    EXPECT_EQ(1, log.Count("Все объекты ChequeBuilder удалены", ulmarsh::LOG_INF)) << log.All();
    EXPECT_FALSE(IsLoaded("plinth"));
}

}  // namespace
