#include "common/config_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "qor_paths.h"

namespace {
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

void ReadConfigFile(std::map<std::string, std::string>& map, const char* path)
{
    map.clear();
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return;
    char buffer[1024];
    // A line longer than the buffer arrives in pieces, each taken as a line.
    while (std::fgets(buffer, sizeof(buffer), file)) {
        const char* begin = buffer;
        const char* end = buffer + std::strlen(buffer);
        while (begin < end && IsSpace(*begin)) ++begin;
        while (end > begin && IsSpace(end[-1])) --end;
        std::string line(begin, end);
        line = line.substr(0, line.find('#'));
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        map.insert(std::make_pair(line.substr(0, equals), line.substr(equals + 1)));
    }
    std::fclose(file);
}

int GetVarLibDirectory(const char* name, std::string& out)
{
    const std::string profile = name ? name : "";
    std::map<std::string, std::string> settings;
    ReadConfigFile(settings, (std::string(QOR_SYSCONFDIR) + "/" + profile + "/" + profile + ".conf").c_str());
    const auto var = settings.find("VAR");
    out = (var != settings.end() ? var->second : std::string(QOR_LOCALSTATEDIR)) + "/lib/" + profile + "/";
    return 0;
}
