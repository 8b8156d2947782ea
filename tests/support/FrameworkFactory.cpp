/*
 * Turns configuration text into a running factory: Config wraps the caller's objects in a root
 * element after three built-in ones, and the constructor parses the text, builds the factory and
 * then calls Init. The destructor goes backwards, Shutdown before Release.
 */
#include "FrameworkFactory.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "builtin_creators.h"

namespace test_support {

std::string CFrameworkFactory::Config(const std::string& objects)
{
    return std::string("<WYR_Config version=\"2.0\"><object name=\"Factory\">") + "<object name=\"XmlView\" typeid=\"" +
           ulmarsh::kXmlViewTypeId + "\"/>" + "<object name=\"Collection\" typeid=\"" +
           ulmarsh::kObjectCollectionTypeId + "\"/>" + "<object name=\"StringCollection\" typeid=\"" +
           ulmarsh::kStringCollectionTypeId + "\"/>" + objects + "</object></WYR_Config>";
}

CFrameworkFactory::CFrameworkFactory(const std::string& config, const std::string& moduleDirectory)
{
    TiXmlDocument document;
    document.Parse(config.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    // Build gives the factory's IFactory part; the factory is a CFactory.
    m_factory = static_cast<ulmarsh::CFactory*>(ulmarsh::CFactory::Build(document.RootElement(), moduleDirectory));
    EXPECT_EQ(0, m_factory->Init());
}

CFrameworkFactory::~CFrameworkFactory()
{
    m_factory->Shutdown();
    // Released through IFactory, the same interface under which Build handed the factory over.
    static_cast<ulmarsh::IFactory*>(m_factory)->Release();
}

}  // namespace test_support
