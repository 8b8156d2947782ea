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

void ForEachConfigLine(FILE* file, const std::function<void(long at, const std::string& line)>& each)
{
    char buffer[1024];
    for (long at = std::ftell(file); std::fgets(buffer, sizeof(buffer), file); at = std::ftell(file))
        each(at, std::string(buffer, std::strlen(buffer)));
}

bool ReadConfigLine(const std::string& line, std::string* key, std::string* value)
{
    const char* begin = line.c_str();
    const char* end = begin + line.size();
    while (begin < end && IsSpace(*begin)) ++begin;
    while (end > begin && IsSpace(end[-1])) --end;
    std::string text(begin, end);
    text = text.substr(0, text.find('#'));
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    *key = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

void ReadConfigFile(std::map<std::string, std::string>& map, const char* path)
{
    map.clear();
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return;
    ForEachConfigLine(file, [&](long, const std::string& line) {
        std::string key;
        std::string value;
        if (ReadConfigLine(line, &key, &value)) map.insert(std::make_pair(key, value));
    });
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
