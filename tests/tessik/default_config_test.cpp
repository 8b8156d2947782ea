// The built-in configuration against the real framework and modules: it
// parses, every object it names is created by its name from its creator's
// element (but the ones whose classes no module registers yet, listed
// here), and its placeholders resolve as the kit expects.
#include <tinyxml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "application.h"
#include "common/secret_setting.h"
#include "probe.h"
#include "support/FakeSysObject.h"
#include "support/FrameworkHost.h"
#include "support/TempDir.h"
#include "test_paths.h"

using test_support::CFakeSysObject;
using test_support::CFrameworkHost;
using test_support::CTempDir;

namespace {

const char* const kProbeModule = "default_config_test";
typedef test_probe::CProbe<kProbeModule> CSettingsProbe;

// Objects whose type identifier no module of the kit registers: nothing
// ever asks for them.
// So are the SQL module's inner objects, which our stand-in of that module
// does without.
const std::set<std::string> kNeverRegistered = {
    "Factory/DefaultSocketWrapper",
    "Factory/SocketWrapper",
    "Factory/QOR/Morvane/Win32Crypto",
    "Factory/QOR/BatchLoader/BatchLoaderMorvane/Win32Crypto",
    "Factory/QOR/KestrinDbClient/QorDb/DataConnector",
    "Factory/QOR/KestrinDbClient/QorDb/DataConnector/SqlQueryInsert",
    "Factory/QOR/KestrinDbClient/QorDb/DataConnector/SqlQuerySelect",
    "Factory/QOR/KestrinDbClient/QorDb/DataConnector/SqlQuery",
    "Factory/QOR/BatchLoader/BatchLoaderDbClient/QorDb/DataConnector",
    "Factory/QOR/BatchLoader/BatchLoaderDbClient/QorDb/DataConnector/SqlQueryInsert",
    "Factory/QOR/BatchLoader/BatchLoaderDbClient/QorDb/DataConnector/SqlQuerySelect",
    "Factory/QOR/BatchLoader/BatchLoaderDbClient/QorDb/DataConnector/SqlQuery"};

// Objects whose classes are not built yet: remove a name once its module
// registers the class.
const std::set<std::string> kNotYetRegistered = {
    "Factory/ChequeBuilder/ChequeBuilder",
    "Factory/ChequeBuilder/ChequeBuilder/PythonObjectFactory",
};

// One object element of the configuration: its path and the path of the
// element it is created from.
struct CObjectElement
{
    std::string path;
    std::vector<std::string> creators;  // names from Factory's child down to the parent
    std::string name;
    std::string typeId;
};

void Collect(const TiXmlElement* element, std::vector<std::string> creators, const std::string& path,
             std::vector<CObjectElement>& out)
{
    for (const TiXmlElement* child = element->FirstChildElement("object"); child != nullptr;
         child = child->NextSiblingElement("object")) {
        const std::string name = child->Attribute("name");
        out.push_back({path + "/" + name, creators, name, child->Attribute("typeid")});
        std::vector<std::string> deeper = creators;
        deeper.push_back(name);
        Collect(child, deeper, path + "/" + name, out);
    }
}

class BuiltInConfiguration : public ::testing::Test
{
protected:
    BuiltInConfiguration()
        : host(FRAMEWORK_LIBRARY, configDir.Write("config.xml", szDefaultAppConfig), szDefaultEnvVars)
    {
        // The core makes the database's directory before its store opens it.
        std::filesystem::create_directories(host.Profile() / "base");
    }

    std::vector<CObjectElement> Objects()
    {
        TiXmlDocument document;
        document.Parse(szDefaultAppConfig);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        std::vector<CObjectElement> objects;
        Collect(document.RootElement()->FirstChildElement("object"), {}, "Factory", objects);
        return objects;
    }

    // Creates the object from its creator's element: under a chain of nodes
    // named like the creators, the top one a child of the factory.
    ulmarsh::SI<ulmarsh::Interface> Create(const CObjectElement& object, const char* iid = ulmarsh::Interface::IID)
    {
        ulmarsh::SI<ulmarsh::ISysObject> parent(host.Factory());
        for (const std::string& creator : object.creators) {
            ulmarsh::SI<ulmarsh::ISysObject> node;
            node.Attach(new CFakeSysObject(creator.c_str(), parent.Get(), host.Factory(), 0));
            parent = node;
        }
        ulmarsh::SI<ulmarsh::Interface> created;
        created.Attach(
            host.Factory()->CreateObject(object.name.c_str(), iid, object.creators.empty() ? nullptr : parent.Get()));
        return created;
    }

    // The object at path made as a settings probe; its attribute name.
    std::string Setting(const std::string& path, const char* name)
    {
        for (const CObjectElement& object : Objects()) {
            if (object.path != path) continue;
            ulmarsh::IFactory* factory = host.Factory();
            const char* id = object.typeId.c_str();
            ulmarsh::Creator old = factory->OverrideClass(id, &ulmarsh::CreateObjectOf<CSettingsProbe>);
            if (old == nullptr) factory->RegisterClass(id, &ulmarsh::CreateObjectOf<CSettingsProbe>);
            std::string value = "<not created>";
            {
                ulmarsh::SI<test_probe::IProbe> probe(Create(object).Get());
                if (probe.Get() != nullptr) value = probe->GetSetting(name);
            }
            if (old != nullptr)
                factory->OverrideClass(id, old);
            else
                factory->UnregisterClass(id);
            return value;
        }
        return "<no such object>";
    }

    CTempDir configDir;
    CFrameworkHost host;
};

TEST_F(BuiltInConfiguration, EveryObjectIsCreatedByItsName)
{
    const std::vector<CObjectElement> objects = Objects();
    EXPECT_EQ(76u, objects.size());
    for (const CObjectElement& object : objects) {
        const bool created = Create(object).Get() != nullptr;
        if (kNeverRegistered.count(object.path) != 0)
            EXPECT_FALSE(created) << object.path << ": its type identifier is registered now";
        else if (kNotYetRegistered.count(object.path) != 0)
            EXPECT_FALSE(created) << object.path << " is created now: take it off the list of classes not yet built";
        else
            EXPECT_TRUE(created) << object.path << " is not created";
    }
}

TEST_F(BuiltInConfiguration, PlaceholdersResolve)
{
    EXPECT_EQ("https://pc.loyalty.invalid:4443/ping.html", Setting("Factory/QOR/Morvane", "EchoURL"));
    EXPECT_EQ("60", Setting("Factory/QOR/Morvane", "MinCheckOnlinePeriod"));
    EXPECT_EQ("", Setting("Factory/QOR/Morvane/Win32Crypto", "NweGpkPin"));
    EXPECT_EQ(host.Profile().PathWithSlash() + "base/qor.db3", Setting("Factory/QOR/KestrinDbClient/QorDb", "dbpath"));
    EXPECT_EQ("10000", Setting("Factory/QOR/BatchLoader/BatchLoaderDbClient", "RowLimit"));
    EXPECT_EQ("CN=Loyalty Test CA,O=Loyalty Centre,C=RU", Setting("Factory/QOR", "CertIssuerName"));
    EXPECT_EQ("8388608", Setting("Factory/ChequeBuilder", "MemoryLimit"));
}

TEST(BuiltInTexts, AreAsciiWithTheirDeclaration)
{
    for (const char* text : {szDefaultAppConfig, szDefaultEnvVars}) {
        EXPECT_EQ(0, std::string(text).find("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>"));
        for (const char* c = text; *c != '\0'; ++c) ASSERT_LT(static_cast<unsigned char>(*c), 0x80);
    }
}

// The rule of secrets knows every setting the built-in texts name: the
// environment's variables and those the configuration refers to.
TEST(BuiltInTexts, EverySettingTheyNameIsKnownToTheRuleOfSecrets)
{
    TiXmlDocument environment;
    environment.Parse(szDefaultEnvVars);
    ASSERT_NE(nullptr, environment.RootElement());
    for (const TiXmlAttribute* a = environment.RootElement()->FirstAttribute(); a != nullptr; a = a->Next())
        EXPECT_TRUE(IsKnownSetting(a->Name())) << a->Name();
    const std::string config = szDefaultAppConfig;
    const std::regex placeholder(R"(\{([A-Za-z0-9_]+)[:}])");
    int referred = 0;
    for (std::sregex_iterator it(config.begin(), config.end(), placeholder), end; it != end; ++it, ++referred)
        EXPECT_TRUE(IsKnownSetting((*it)[1].str())) << (*it)[1];
    EXPECT_GT(referred, 20);
}

}  // namespace
