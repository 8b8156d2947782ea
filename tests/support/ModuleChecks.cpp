/*
 * Gathers facts about a module for tests to compare: its exported symbols by running nm, the
 * classes registered by picking them out of log texts, and its version by asking IModuleInfo.
 */
#include "ModuleChecks.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace test_support {

std::vector<std::string> ExportedSymbols(const std::string& library)
{
    const std::vector<std::string> failed{"<nm failed>"};
    std::vector<std::string> symbols;
    FILE* nm = popen(("nm -D --defined-only '" + library + "' 2>/dev/null").c_str(), "r");
    if (nm == nullptr) return failed;
    char line[1024];
    while (fgets(line, sizeof line, nm) != nullptr) {
        // A line such as "0000000000001139 T query_interface" has three fields; --defined-only
        // leaves out the undefined symbols, whose lines have no address.
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        symbols.push_back(name);
    }
    // A non-zero exit status discards even the names already read.
    if (pclose(nm) != 0) return failed;
    std::sort(symbols.begin(), symbols.end());
    return symbols;
}

std::vector<std::string> RegisteredAmong(const std::vector<std::string>& logTexts,
                                         const std::vector<std::string>& typeIds)
{
    const std::string prefix = "Регистрация класса ";
    std::vector<std::string> registered;
    for (const std::string& text : logTexts) {
        // The prefix must open the text; the rest is taken whole as the type identifier, and one
        // logged twice is listed twice.
        if (text.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string typeId = text.substr(prefix.size());
        if (std::find(typeIds.begin(), typeIds.end(), typeId) != typeIds.end()) registered.push_back(typeId);
    }
    return registered;
}

CModuleVersion ReadModuleVersion(ulmarsh::IModuleInfo* info)
{
    CModuleVersion version{0, 0, 0, ""};
    info->GetVersion(&version.major, &version.minor);
    version.build = info->GetBuildNumber();
    const char* date = info->GetBuildDate();
    // A std::string cannot be built from a null pointer.
    version.date = date != nullptr ? date : "<NULL>";
    return version;
}

std::ostream& operator<<(std::ostream& out, const CModuleVersion& version)
{
    return out << version.major << "." << version.minor << " " << version.build << " \"" << version.date << "\"";
}

}  // namespace test_support
