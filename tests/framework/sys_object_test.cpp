// The configuration node: placeholders from the variables of the node chain,
// variable scopes, typed attributes, the cursor and the interface map.
#include "common/log_heard.h"
#include "log_levels.h"
#include "support/LogCapture.h"
#include "support/TestSecrets.h"
#include "sys_object.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <thread>
#include <vector>

using test_support::CLogCapture;
using ulmarsh::CSysObject;

namespace {

// Owns the creator's reference of a node.
struct Node
{
    Node(const char* name, CSysObject* parent = nullptr, unsigned long long id = 0)
        : node(new CSysObject(name, "", parent, nullptr, &id))
    {
    }
    ~Node() { node->Release(); }
    CSysObject* operator->() const { return node; }
    operator CSysObject*() const { return node; }

    void Configure(const char* xml)
    {
        TiXmlDocument doc;
        doc.Parse(xml);
        node->SetConfigElement(doc.RootElement());
    }

    CSysObject* node;
};

TEST(SysObject, PlaceholdersAreFilledFromTheNodeChain)
{
    Node root("Factory");
    root->SetEnvVar("profile", "/var/lib/qor/");
    Node child("QOR", root);
    Node grandchild("QorDb", child);
    grandchild.Configure("<config dbpath='{profile}base/qor.db3' echo='{EchoURL:x}' term='{Terminal}'/>");
    EXPECT_STREQ("/var/lib/qor/base/qor.db3", grandchild->GetAttribute("dbpath", "none"));
    EXPECT_STREQ("x", grandchild->GetAttribute("echo", "none"));
    EXPECT_STREQ("", grandchild->GetAttribute("term", "none"));
    // A default is taken as it is, never filled.
    EXPECT_STREQ("{profile}", grandchild->GetAttribute("absent", "{profile}"));
    child->SetEnvVar("EchoURL", "https://echo");
    EXPECT_STREQ("https://echo", grandchild->GetAttribute("echo", "none"));
}

TEST(SysObject, NodeWithoutConfigurationGivesDefaults)
{
    Node node("Bare");
    EXPECT_STREQ("dflt", node->GetAttribute("x", "dflt"));
    EXPECT_EQ(7, node->GetIntAttribute("x", 7));
    EXPECT_FALSE(node->EnterConfigChild("rule"));
    EXPECT_FALSE(node->EnterConfigChild(nullptr));
    EXPECT_FALSE(node->NextConfigSibling(nullptr));
}

TEST(SysObject, OwnVariablesShadowTheParentsForTheNodeAndItsChildren)
{
    Node root("Factory");
    root->SetEnvVar("Terminal", "root");
    Node child("QOR", root);
    Node grandchild("Morvane", child);
    child->SetEnvVar("Terminal", "child");
    EXPECT_STREQ("root", root->GetEnvVar("Terminal", "d", 3));
    EXPECT_STREQ("child", child->GetEnvVar("Terminal", "d", 3));
    EXPECT_STREQ("child", grandchild->GetEnvVar("Terminal", "d", 3));
    // Scope 2 skips the node's own variables, scope 1 its parents'.
    EXPECT_STREQ("root", child->GetEnvVar("Terminal", "d", 2));
    EXPECT_STREQ("d", grandchild->GetEnvVar("Terminal", "d", 1));
    // Erasing a name only the parent has changes nothing.
    grandchild->SetEnvVar("Terminal", nullptr);
    EXPECT_STREQ("child", grandchild->GetEnvVar("Terminal", "d", 3));
    child->SetEnvVar("Terminal", nullptr);
    EXPECT_STREQ("root", grandchild->GetEnvVar("Terminal", "d", 3));
}

TEST(SysObject, VariablesAreCountedAndNamedPerLevel)
{
    Node root("Factory");
    root->SetEnvVar("r", "1");
    Node parent("P", root);
    parent->SetEnvVar("pc", "1");
    parent->SetEnvVar("pa", "1");
    parent->SetEnvVar("pb", "1");
    Node node("N", parent);
    node->SetEnvVar("n2", "1");
    node->SetEnvVar("n1", "1");
    EXPECT_EQ(2, node->GetEnvVarCount(1));
    EXPECT_EQ(6, node->GetEnvVarCount(3));
    const std::vector<std::string> expected = {"n1", "n2", "pa", "pb", "pc", "r", ""};
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) EXPECT_EQ(expected[i], node->GetEnvVarName(i, 3)) << i;
    EXPECT_STREQ("", node->GetEnvVarName(-1, 3));
}

struct TypedCase
{
    const char* value;  // NULL: attribute absent
    int asInt;
    long long asInt64;
    double asDouble;
    int warnings;  // WAR lines of the three reads together (one line is said once)
};

class TypedAttributes : public ::testing::TestWithParam<TypedCase>
{};

TEST_P(TypedAttributes, ConvertOrFallBack)
{
    const TypedCase& c = GetParam();
    Node node("N");
    TiXmlElement config("config");
    if (c.value != nullptr) config.SetAttribute("ConnectTimeout", c.value);
    node->SetConfigElement(&config);
    CLogCapture log;
    EXPECT_EQ(c.asInt, node->GetIntAttribute("ConnectTimeout", -1));
    EXPECT_EQ(c.asInt64, node->GetInt64Attribute("ConnectTimeout", -1));
    EXPECT_DOUBLE_EQ(c.asDouble, node->GetDoubleAttribute("ConnectTimeout", 0.1));
    EXPECT_EQ(c.warnings, log.Count("Настройки конфигурации: ConnectTimeout=\"" + std::string(c.value ? c.value : "") +
                                        "\" не число, используется ",
                                    30000))
        << log.All();
}

void PrintTo(const TypedCase& c, std::ostream* out)
{
    *out << (c.value ? std::string("'") + c.value + "'" : "absent");
}

INSTANTIATE_TEST_SUITE_P(SysObject, TypedAttributes,
                         ::testing::Values(TypedCase{nullptr, -1, -1, 0.1, 0}, TypedCase{"42", 42, 42, 42, 0},
                                           TypedCase{"-7", -7, -7, -7, 0}, TypedCase{"+3", 3, 3, 3, 0},
                                           TypedCase{" 5", -1, -1, 0.1, 2}, TypedCase{"5 ", -1, -1, 0.1, 2},
                                           TypedCase{"0x1F", -1, -1, 0.1, 2}, TypedCase{"1.5", -1, -1, 1.5, 1},
                                           TypedCase{"1e3", -1, -1, 1000, 1}, TypedCase{".5", -1, -1, 0.5, 1},
                                           TypedCase{"", -1, -1, 0.1, 0}, TypedCase{"{unset}", -1, -1, 0.1, 0},
                                           TypedCase{"99999999999", -1, 99999999999LL, 99999999999.0, 1}));

// A setting read at every operation says its number did not read once.
TEST(SysObject, ANumberThatDoesNotReadIsSaidOnce)
{
    Node node("N");
    node.Configure("<config ConnectTimeout='2O'/>");
    CLogCapture log;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(20, node->GetIntAttribute("ConnectTimeout", 20));
    EXPECT_EQ(1, log.Count("Настройки конфигурации: ConnectTimeout=\"2O\" не число, используется 20", 30000))
        << log.All();
    EXPECT_EQ(1, log.Count("не число"));
}

// A number that does not read is said with its value shown only when every
// setting it comes from is one the kit reads that is no password: the
// attribute's, for a text of its own, and each variable its text takes a
// value from. A name the kit does not know, mistyped or not, is masked.
TEST(SysObject, ANumberThatDoesNotReadMasksASecret)
{
    Node node("N");
    node->SetEnvVar("KeyPasword", test_support::kKeyPassword);
    node->SetEnvVar("Termnal", test_support::kTermnalValue);
    node->SetEnvVar("Terminal", "T3");
    node.Configure(("<config ProxyUserPas='" + std::string(test_support::kProxyUserPass) +
                    "' a='{KeyPasword}' b='x{KeyPasword:}y' c='{Termnal}' d='{Terminal}' ConnectTimeout='x{Terminal}' "
                    "timeout='2O'/>")
                       .c_str());
    CLogCapture log;
    for (const char* name : {"ProxyUserPas", "a", "b", "c", "d", "ConnectTimeout", "timeout"})
        EXPECT_EQ(20, node->GetIntAttribute(name, 20)) << name;
    for (const std::string& line :
         {std::string("Настройки конфигурации: ProxyUserPas=\"********\" не число, используется 20"),
          std::string(": KeyPasword=\"********\" не число, используется 20"),
          std::string("Настройки конфигурации: b=\"********\" не число, используется 20"),
          std::string(": Termnal=\"********\" не число, используется 20"),
          std::string(": Terminal=\"T3\" не число, используется 20"),
          std::string("Настройки конфигурации: ConnectTimeout=\"xT3\" не число, используется 20"),
          std::string("Настройки конфигурации: timeout=\"********\" не число, используется 20")})
        EXPECT_EQ(1, log.Count(line, 30000)) << line << "\n" << log.All();
    for (const char* secret : {test_support::kKeyPassword, test_support::kProxyUserPass, test_support::kTermnalValue})
        EXPECT_EQ(0, log.Count(secret)) << log.All();
}

TEST(SysObject, CursorWalksAndComesBack)
{
    Node node("Validator");
    node.Configure("<config><rule n='1'/><other/><rule n='2'/><rule n='3'><sub/></rule></config>");
    EXPECT_FALSE(node->EnterConfigChild(nullptr));
    EXPECT_TRUE(node->NextConfigSibling(nullptr));
    EXPECT_FALSE(node->NextConfigSibling("rule"));

    std::string seen;
    ASSERT_TRUE(node->EnterConfigChild("rule"));
    do seen += node->GetAttribute("n", "?");
    while (node->NextConfigSibling("rule"));
    EXPECT_EQ("123", seen);
    // Back on the top element: no further level up.
    EXPECT_FALSE(node->EnterConfigChild(nullptr));

    ASSERT_TRUE(node->EnterConfigChild("rule"));
    EXPECT_FALSE(node->EnterConfigChild("missing"));
    EXPECT_STREQ("1", node->GetAttribute("n", "?"));
    EXPECT_TRUE(node->NextConfigSibling(nullptr));
    EXPECT_FALSE(node->EnterConfigChild(nullptr));
}

TEST(SysObject, CopyConfigGivesTheCursorElement)
{
    Node source("Factory");
    source.Configure("<root><object name='a'><config x='1'><rule/></config></object></root>");
    ASSERT_TRUE(source->EnterConfigChild("object"));
    ASSERT_TRUE(source->EnterConfigChild("config"));
    Node target("a", source);
    source->CopyConfigTo(target);
    EXPECT_STREQ("1", target->GetAttribute("x", "?"));
    // A new configuration keeps the node's names.
    EXPECT_STREQ("a", target->GetConfigName());
    EXPECT_STREQ("a", target->GetObjectName());
    EXPECT_TRUE(target->EnterConfigChild("rule"));
    EXPECT_FALSE(target->EnterConfigChild(nullptr) && target->EnterConfigChild(nullptr));
    // The source's cursor stayed where it was.
    EXPECT_STREQ("1", source->GetAttribute("x", "?"));
}

TEST(SysObject, AnswersForItselfAndItsParts)
{
    Node node("N");
    ulmarsh::Interface* self = node->QueryInterface("ulmarsh::ISysObject_V7");
    EXPECT_EQ(static_cast<ulmarsh::ISysObject*>(node), self);
    EXPECT_EQ(2, node->AddRef() - 1);
    EXPECT_EQ(2, node->Release());
    EXPECT_EQ(1, self->Release());
    EXPECT_EQ(nullptr, node->QueryInterface("ulmarsh::Unknown"));
    EXPECT_EQ(nullptr, node->QueryInterface(nullptr));
}

// An interface part that answers with a fixed interface and counts the
// references the node asks it for.
struct FakePart : ulmarsh::IInterfaceImpl
{
    FakePart(const char* id, ulmarsh::Interface* answer) : id(id), answer(answer) {}
    const char* GetInterfaceName() override { return id; }
    ulmarsh::Interface* GetInterface() override
    {
        ++handedOut;
        return answer;
    }
    const char* id;
    ulmarsh::Interface* answer;
    int handedOut = 0;
};

TEST(SysObject, InterfaceMapKeepsTheLatestPartPerIdentifier)
{
    Node node("N");
    Node other("O");
    FakePart base("test::ISet", other);
    FakePart derived("test::ISet", node);
    FakePart extra("test::IExtra", other);
    node->RegisterInterface(&base);
    node->RegisterInterface(&extra);
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface("test::ISet"));
    // A later part under the same identifier replaces the earlier one.
    node->RegisterInterface(&derived);
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(node), node->QueryInterface("test::ISet"));
    EXPECT_EQ(1, base.handedOut);
    EXPECT_EQ(1, derived.handedOut);
    // Unregistering removes the entry of the identifier, whichever part holds it.
    node->UnregisterInterface(&base);
    EXPECT_EQ(nullptr, node->QueryInterface("test::ISet"));
    node->UnregisterInterface(&base);
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface("test::IExtra"));
    node->UnregisterInterface(&extra);
    // The node's own identifier is answered by the node once no part claims it.
    ulmarsh::Interface* self = node->QueryInterface(ulmarsh::ISysObject::IID);
    EXPECT_EQ(static_cast<ulmarsh::ISysObject*>(node), self);
    self->Release();
}

// A part filed under the node's own identifier (a copy of its text) answers
// for the node while it is filed, among other parts filed before and after.
TEST(SysObject, APartUnderTheNodesIdentifierAnswersForTheNode)
{
    Node node("N");
    Node other("O");
    const std::string copy = ulmarsh::ISysObject::IID;
    FakePart before("test::IBefore", other);
    FakePart claim(copy.c_str(), other);
    FakePart after("test::IAfter", other);
    node->RegisterInterface(&before);
    node->RegisterInterface(&claim);
    node->RegisterInterface(&after);
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface(ulmarsh::ISysObject::IID));
    EXPECT_EQ(1, claim.handedOut);
    node->UnregisterInterface(&claim);
    ulmarsh::Interface* self = node->QueryInterface(copy.c_str());
    EXPECT_EQ(static_cast<ulmarsh::ISysObject*>(node), self);
    self->Release();
    EXPECT_EQ(1, claim.handedOut);
    // The other parts stay filed whatever order they go in.
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface("test::IBefore"));
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface("test::IAfter"));
    node->UnregisterInterface(&before);
    EXPECT_EQ(nullptr, node->QueryInterface("test::IBefore"));
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface("test::IAfter"));
    node->UnregisterInterface(&after);
    EXPECT_EQ(nullptr, node->QueryInterface("test::IAfter"));
}

// Identifiers are compared as texts: a caller's copy of an identifier, and a
// part filed under a copy of its own, find what the constant would.
TEST(SysObject, InterfacePartsAreFoundByTheTextOfTheIdentifier)
{
    Node node("N");
    Node other("O");
    std::string filed = "test::ICopied";
    FakePart part(filed.c_str(), other);
    FakePart replacement("test::ICopied", node);
    node->RegisterInterface(&part);
    const std::string asked = "test::ICopied";
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface(asked.c_str()));
    node->RegisterInterface(&replacement);
    // The replaced part's text may go once it is no longer filed.
    filed.assign("test::IGone");
    EXPECT_EQ(static_cast<ulmarsh::Interface*>(node), node->QueryInterface(asked.c_str()));
    // Shorter, as long, longer: none is the identifier.
    for (const char* unlike : {"test::ICopie", "test::ICopieD", "test::ICopiedX", ""})
        EXPECT_EQ(nullptr, node->QueryInterface(unlike)) << unlike;
    node->UnregisterInterface(&replacement);
    EXPECT_EQ(nullptr, node->QueryInterface(asked.c_str()));
}

// More parts than an object usually has: every one is found, through the
// growth of the map and as parts go in any order.
TEST(SysObject, ManyPartsAreEachFoundUntilTheyGo)
{
    Node node("N");
    Node other("O");
    constexpr int kParts = 40;
    std::vector<std::string> ids;
    for (int i = 0; i < kParts; ++i) ids.push_back("test::IPart" + std::to_string(i));
    std::vector<FakePart> parts;
    parts.reserve(kParts);
    for (int i = 0; i < kParts; ++i) {
        parts.emplace_back(ids[i].c_str(), other);
        node->RegisterInterface(&parts.back());
    }
    for (int i = 0; i < kParts; ++i)
        EXPECT_EQ(static_cast<ulmarsh::Interface*>(other), node->QueryInterface(ids[i].c_str())) << ids[i];
    // Every third part goes first, then the rest from the last.
    for (int i = 0; i < kParts; i += 3) node->UnregisterInterface(&parts[i]);
    for (int i = 0; i < kParts; ++i)
        EXPECT_EQ(i % 3 == 0 ? nullptr : static_cast<ulmarsh::Interface*>(other), node->QueryInterface(ids[i].c_str()))
            << ids[i];
    for (int i = kParts - 1; i >= 0; --i)
        if (i % 3 != 0) node->UnregisterInterface(&parts[i]);
    for (int i = 0; i < kParts; ++i) EXPECT_EQ(nullptr, node->QueryInterface(ids[i].c_str())) << ids[i];
    // The node still answers for itself.
    ulmarsh::Interface* self = node->QueryInterface(ulmarsh::ISysObject::IID);
    EXPECT_EQ(static_cast<ulmarsh::ISysObject*>(node), self);
    self->Release();
}

TEST(SysObject, AttributeTextsOfDifferentNamesStayValid)
{
    Node root("Factory");
    root->SetEnvVar("v", "filled");
    Node node("N", root);
    node.Configure("<config a='{v}-a' b='plain'/>");
    const char* a = node->GetAttribute("a", "");
    const char* b = node->GetAttribute("b", "");
    const char* c = node->GetAttribute("c", "fallback");
    EXPECT_STREQ("filled-a", a);
    EXPECT_STREQ("plain", b);
    EXPECT_STREQ("fallback", c);
    // A name's earlier text given back as its default, the attribute absent.
    EXPECT_STREQ("fallback", node->GetAttribute("c", c));
}

TEST(SysObject, LogsCreationAndDestruction)
{
    CLogCapture log;
    {
        Node node("XmlView", nullptr, 12);
        EXPECT_EQ(12, *node->GetId());
    }
    EXPECT_EQ(1, log.Count("Создан объект :XmlView id: 12", 10000));
    EXPECT_EQ(1, log.Count("Удален объект :XmlView id: 12", 10000));
}

// The lines go only while somebody hears DBG, and from the moment DBG is
// switched on.
TEST(SysObject, LifeLinesFollowTheLevelAsItChanges)
{
    CLogCapture log;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.setLogLevel(ulmarsh::LOG_INF);
    LogConfigurationChanged();
    {
        Node unheard("XmlView", nullptr, 13);
    }
    {
        Node node("XmlView", nullptr, 14);
        root.setLogLevel(ulmarsh::LOG_DBG);
        LogConfigurationChanged();
    }
    root.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    LogConfigurationChanged();
    EXPECT_EQ(0, log.Count("id: 13")) << log.All();
    EXPECT_EQ(0, log.Count("Создан объект :XmlView id: 14")) << log.All();
    EXPECT_EQ(1, log.Count("Удален объект :XmlView id: 14", ulmarsh::LOG_DBG)) << log.All();
}

TEST(SysObject, ReferencesFromManyThreadsAreCountedExactly)
{
    Node node("Shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&node] {
            for (int i = 0; i < 20000; ++i) {
                node->AddRef();
                node->Release();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(2, node->AddRef());
    EXPECT_EQ(1, node->Release());
}

}  // namespace
