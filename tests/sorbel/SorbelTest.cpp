/*
 * Loads the SQL module through a framework host with a generated configuration, and runs SQL
 * through the providers it names. SetUp creates the host first, then the base directory its
 * database paths lead to. Providers opened from the host go to Exec, QueryInt or StepOnce, which
 * record a test failure when a script fails or a statement does not prepare.
 */
#include "SorbelTest.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "common/repair_command.h"
#include "test_paths.h"

namespace sorbel_test {

std::string EntriesOf(const std::string& directory)
{
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        struct stat st;
        // lstat describes a symbolic link itself, not its target. An entry that cannot be read is
        // left out of the text.
        if (lstat(entry.path().c_str(), &st) != 0) continue;
        // The inode exposes a file replaced by another of equal name, mode and size.
        entries.insert(entry.path().filename().string() + " " + std::to_string(st.st_ino) + " " +
                       std::to_string(st.st_mode) + " " + std::to_string(st.st_size));
    }
    std::string text;
    for (const std::string& entry : entries) text += entry + "\n";
    return text;
}

namespace {

const char* const kTypeId = "3A3ACC73-C582-45c3-A793-D032CC627AD7";

std::string ProviderObject(const std::string& name, const std::string& settings)
{
    return "<object name=\"" + name + "\" typeid=\"" + kTypeId + "\"><config " + settings + "/></object>";
}

std::string Config()
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n"
           "<WYR_Config version=\"2.0\"><common/><module name=\"sorbel\"/><object name=\"Factory\">" +
           ProviderObject("QorDb",
                          "dbpath=\"{profile}base/qor.db3\" timeout=\"60000\" ResetOnInit=\"on\" trace=\"on\"") +
           ProviderObject("QuietDb", "dbpath=\"{profile}base/qor.db3\" trace=\"off\"") +
           ProviderObject("ImpatientDb", "dbpath=\"{profile}base/qor.db3\" timeout=\"50\"") +
           ProviderObject("LinkDb", "dbpath=\"{profile}base/link.db3\"") +
           ProviderObject("NoDirDb", "dbpath=\"{profile}nowhere/qor.db3\"") +
           ProviderObject("NoPathDb", "trace=\"on\"") + "</object></WYR_Config>";
}

}  // namespace

void SorbelTest::SetUp()
{
    // Comes first because Base() asks the host for its profile.
    m_host.reset(new test_support::CFrameworkHost(FRAMEWORK_LIBRARY, m_configDir.Write("sorbel.xml", Config())));
    ASSERT_EQ(0, mkdir(Base().c_str(), 0777));
    // mkdir's mode is reduced by the umask, for instance to 0755 under 022; chmod restores the
    // full 0777.
    ASSERT_EQ(0, chmod(Base().c_str(), 0777));
}

std::string SorbelTest::Repair() const
{
    return RepairAdviceFor(m_host->Profile().Path());
}

void TwoProviders::SetUp()
{
    SorbelTest::SetUp();
    first = Open();
    second = Open("QuietDb");
    // A fatal failure in SetUp keeps the test body from using an empty provider.
    ASSERT_TRUE(first.Get() && second.Get());
}

void TwoProviders::TearDown()
{
    // Both providers go before the base class destroys the host they came from.
    first.Release();
    second.Release();
    SorbelTest::TearDown();
}

std::string ErrorText(ulmarsh::Interface* object, int code)
{
    const char* text = object->GetErrorText(code);
    return text != nullptr ? text : "";
}

void Exec(const Provider& provider, const std::string& script)
{
    const int result = provider->Execute(script.c_str());
    EXPECT_EQ(0, result) << script << ": " << ErrorText(provider.Get(), result);
}

int64_t QueryInt(const Provider& provider, const std::string& sql)
{
    Select select = Prepare<sqlite_objects::IStatementSelect>(provider, sql);
    if (!select.Get()) {
        ADD_FAILURE() << "not a query: " << sql;
        return -1;
    }
    // Any result but 100 gives -1, so an error, no row and a stored -1 look alike to the caller.
    return select->Step() == 100 ? select->GetInt64(0) : -1;
}

int StepOnce(const Provider& provider, const std::string& sql)
{
    Statement statement = Prepare<sqlite_objects::IStatement>(provider, sql);
    if (!statement.Get()) {
        ADD_FAILURE() << "does not prepare: " << sql;
        return -1;
    }
    // A failing step is returned, not recorded, so callers can expect an error code.
    return statement->Step();
}

}  // namespace sorbel_test
