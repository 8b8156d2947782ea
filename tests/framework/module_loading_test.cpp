// Module loading: order by name, failing modules skipped and rolled back,
// repeated loads, names outside the module directory.
#include "support/LogCapture.h"
#include "test_factory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using test_probe::IProbe;
using test_probe::IsLoaded;
using test_probe::TestFactory;
using test_support::CLogCapture;
using ulmarsh::SI;

namespace {

// Objects are declared even for modules a test doesn't list. Creating one whose module isn't
// loaded then fails for want of a registered class, not for want of a configuration entry.
std::string Config(const std::string& modules)
{
    return "<WYR_Config version='2.0'>" + modules +
           "<object name='Factory'>"
           "<object name='AlphaProbe' typeid='" ALPHA_TYPE_ID
           "'><config Greeting='{Greeting:hello}'/></object>"
           "<object name='BetaProbe' typeid='" BETA_TYPE_ID
           "'/>"
           "<object name='PartialProbe' typeid='D1000000-0000-4000-8000-00000000000D'/>"
           "<object name='GammaProbe' typeid='0C000000-0000-4000-8000-00000000000C'/>"
           "</object></WYR_Config>";
}

// The texts of records that start with prefix, in order.
std::vector<std::string> Lines(CLogCapture& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the start of the text, so it is a prefix test that
    // doesn't scan the rest.
    for (const auto& r : log.Lines())
        if (r.text.rfind(prefix, 0) == 0) lines.push_back(r.text);
    return lines;
}

TEST(ModuleLoading, ModulesLoadOnceInNameOrderAndUnloadTheSameWay)
{
    // The list is out of order and names beta twice, so both the sorting and the dropping of
    // duplicates are exercised.
    TestFactory factory(Config("<module name='beta'/><module name='alpha'/><module name='beta'/>"));
    CLogCapture log;
    ASSERT_EQ(0, factory->Init());
    // Comparing the whole list pins the order and also shows that the second beta entry logs no
    // further line with this prefix. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"Модуль alpha успешно загружен версия 3.1.77 дата сборки Feb  9 2016",
                                        "Модуль beta успешно загружен версия 3.2.77 дата сборки Feb  9 2016"}),
              Lines(log, "Модуль "));
    EXPECT_TRUE(IsLoaded("alpha"));
    EXPECT_TRUE(IsLoaded("beta"));
    {
        SI<IProbe> alpha = factory.Create("AlphaProbe");
        SI<IProbe> beta = factory.Create("BetaProbe");
        ASSERT_TRUE(alpha.Get() && beta.Get());
        EXPECT_STREQ("alpha", alpha->GetModuleName());
        EXPECT_STREQ("beta", beta->GetModuleName());
        // No Greeting is set in the environment here, so {Greeting:hello} falls back to hello.
        EXPECT_STREQ("hello", alpha->GetSetting("Greeting"));
    }
    SI<ulmarsh::IModuleLoader> loader = factory.As<ulmarsh::IModuleLoader>();
    {
        // Scoped so that info is let go before Shutdown unloads the module it describes.
        SI<ulmarsh::IModuleInfo> info;
        info.Attach(loader->GetModuleInfo("alpha"));
        ASSERT_TRUE(info.Get());
        int major = 0, minor = 0;
        info->GetVersion(&major, &minor);
        EXPECT_EQ(3, major);
        EXPECT_EQ(1, minor);
        EXPECT_EQ(77, info->GetBuildNumber());
        EXPECT_EQ(nullptr, loader->GetModuleInfo("gamma"));
    }
    EXPECT_EQ(0, factory->Shutdown());
    // Unloading runs in name order as well, alpha first, not in reverse of loading.
    EXPECT_EQ((std::vector<std::string>{"Выгрузка модуля alpha", "Выгрузка модуля beta"}),
              Lines(log, "Выгрузка модуля"));
    EXPECT_EQ(0, log.Count("Обнаружены неудаленные объекты"));
    EXPECT_FALSE(IsLoaded("alpha"));
    EXPECT_FALSE(IsLoaded("beta"));
    // The factory object is still usable after Shutdown, but alpha's class went with its library,
    // so creation yields an empty pointer.
    EXPECT_FALSE(factory.Create("AlphaProbe"));
}

TEST(ModuleLoading, FailingModulesAreSkippedAndLeaveNothingBehind)
{
    // In name order these load as absent, alpha, gamma, noentry, partial. alpha therefore
    // registers its classes before gamma tries, and gamma is the one to fail with -459.
    TestFactory factory(
        Config("<module name='partial'/><module name='noentry'/><module name='absent'/>"
               "<module name='gamma'/><module name='alpha'/>"));
    CLogCapture log;
    // A failing module doesn't fail Init: four of the five are skipped and the result is still 0.
    ASSERT_EQ(0, factory->Init());
    EXPECT_EQ(1, log.Count("Ошибка при загрузке библиотеки", 40000));
    EXPECT_EQ(1, log.Count("libabsent.so.1", 40000));
    EXPECT_EQ(1, log.Count("Модуль libnoentry.so.1 не предоставляет интерфейс инициализации", 40000));
    // The brackets hold the module's error code and its text; gamma below supplies a code with an
    // empty text.
    EXPECT_EQ(1, log.Count("Ошибка при инициализации модуля libpartial.so.1 (-77: третий класс не готов)", 40000));
    EXPECT_EQ(1, log.Count("Ошибка при инициализации модуля libgamma.so.1 (-459: )", 40000));
    for (const char* name : {"partial", "noentry", "gamma"}) EXPECT_FALSE(IsLoaded(name)) << name;
    EXPECT_TRUE(IsLoaded("alpha"));

    // The classes the failed modules registered before failing are gone;
    // the class gamma collided with is still alpha's.
    EXPECT_FALSE(factory.Create("PartialProbe"));
    EXPECT_FALSE(factory.Create("GammaProbe"));
    // Registration succeeds only if partial's rollback freed this id.
    EXPECT_EQ(0, factory->RegisterClass("D2000000-0000-4000-8000-00000000000D", nullptr));
    SI<IProbe> alpha = factory.Create("AlphaProbe");
    ASSERT_TRUE(alpha.Get());
    EXPECT_STREQ("alpha", alpha->GetModuleName());
    // Released before Shutdown, while alpha's library is still there to run the object's code.
    alpha.Release();
    factory->Shutdown();
}

TEST(ModuleLoading, ModuleWithoutInfoIsRefusedAndItsClassTakenBack)
{
    TestFactory factory(Config(""));
    SI<ulmarsh::IModuleLoader> loader = factory.As<ulmarsh::IModuleLoader>();
    CLogCapture log;
    // The class is registered before the missing info is noticed, so refusing the module must undo
    // the registration before the library is closed.
    EXPECT_FALSE(loader->LoadModule("noinfo"));
    EXPECT_EQ(1, log.Count("Ошибка при инициализации модуля libnoinfo.so.1", 40000));
    EXPECT_EQ(0, log.Count("успешно загружен"));
    EXPECT_FALSE(IsLoaded("noinfo"));
    EXPECT_EQ(nullptr, loader->GetModuleInfo("noinfo"));
    // No creator points into the closed library.
    EXPECT_EQ(-458, factory->UnregisterClass("E1000000-0000-4000-8000-00000000000E"));
}

TEST(ModuleLoading, RepeatedLoadKeepsOneLibraryReference)
{
    TestFactory factory(Config(""));
    SI<ulmarsh::IModuleLoader> loader = factory.As<ulmarsh::IModuleLoader>();
    CLogCapture log;
    EXPECT_TRUE(loader->LoadModule("alpha"));
    // alpha's class is already registered, so the second attempt fails with -459. dlopen counts
    // references, and the failed attempt must give its own back without disturbing the working
    // module.
    EXPECT_FALSE(loader->LoadModule("alpha"));
    EXPECT_EQ(1, log.Count("Ошибка при инициализации модуля libalpha.so.1 (-459: )", 40000));
    EXPECT_TRUE(factory.Create("AlphaProbe").Get());
    // A module whose classes are all gone loads again: the library is still
    // referenced once.
    factory->UnregisterClass(ALPHA_TYPE_ID);
    EXPECT_TRUE(loader->LoadModule("alpha"));
    EXPECT_EQ(0, loader->UnloadModule("alpha"));
    // One UnloadModule is enough to remove the library after three load attempts, which proves
    // that no surplus reference was kept. Unloading it again below is harmless and also returns 0.
    EXPECT_FALSE(IsLoaded("alpha"));
    EXPECT_EQ(0, loader->UnloadModule("alpha"));
    EXPECT_FALSE(factory.Create("AlphaProbe"));
}

TEST(ModuleLoading, NamesOutsideTheModuleDirectoryAreRefused)
{
    TestFactory factory(Config(""));
    SI<ulmarsh::IModuleLoader> loader = factory.As<ulmarsh::IModuleLoader>();
    // The last name has no slash at all: two dots in a row are enough for refusal, wherever they
    // stand.
    for (const char* name : {"../ulmarsh/alpha", "sub/alpha", "/alpha", "..", "a..b"}) {
        CLogCapture log;
        EXPECT_FALSE(loader->LoadModule(name)) << name;
        EXPECT_EQ(1, log.Count(std::string("Недопустимое имя модуля ") + name, 40000)) << name;
        // The refusal comes before any attempt to open a library.
        EXPECT_EQ(0, log.Count("Загружаем библиотеку")) << name;
    }
}

TEST(ModuleLoading, InitChecksVersionBeforeLoadingModules)
{
    // The version is matched as text, not as a number: 2.00 and 2 equal 2.0 in value and are still
    // refused with -457.
    for (const char* version : {"2.00", "2", "1.0", ""}) {
        TestFactory factory(std::string("<Other version='") + version + "'><module name='alpha'/></Other>");
        CLogCapture log;
        EXPECT_EQ(-457, factory->Init()) << version;
        EXPECT_EQ(0, log.Count("Загрузка модуля")) << version;
        // Shutdown is called even though Init failed.
        factory->Shutdown();
    }
    // The root element's name plays no part; the version attribute alone decides.
    TestFactory factory("<AnyName version='2.0'/>");
    EXPECT_EQ(0, factory->Init());
    factory->Shutdown();
}

}  // namespace
