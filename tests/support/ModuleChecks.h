// What every module library is checked for: the symbols it exports and the
// version it reports.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "module_interface.h"

namespace test_support {

// The names of the defined dynamic symbols of library, as nm -D lists them,
// sorted; the one name "<nm failed>" when nm cannot run or fails.
std::vector<std::string> ExportedSymbols(const std::string& library);

struct CModuleVersion
{
    int major;
    int minor;
    int build;
    std::string date;

    bool operator==(const CModuleVersion& other) const
    {
        return major == other.major && minor == other.minor && build == other.build && date == other.date;
    }
};

// What info reports through its three operations.
CModuleVersion ReadModuleVersion(ulmarsh::IModuleInfo* info);

// The type identifiers of typeIds that the factory's registration lines
// ("Регистрация класса %s") among logTexts name, in the order logged.
std::vector<std::string> RegisteredAmong(const std::vector<std::string>& logTexts,
                                         const std::vector<std::string>& typeIds);

// "major.minor build date", for failure messages.
std::ostream& operator<<(std::ostream& out, const CModuleVersion& version);

}  // namespace test_support
