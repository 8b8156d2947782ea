/*
 * Reads key=value settings into a map and derives a profile's data directory from them.
 * ReadConfigFile has ReadSettingsText fetch the whole text first, then replays it through a memory
 * stream so that ForEachConfigLine and ReadConfigLine parse it as they would a file.
 * GetVarLibDirectory builds on that and falls back to a default root when VAR is absent.
 */
#include "common/config_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/judged_settings.h"
#include "qor_paths.h"

namespace {
// isspace is undefined for negative char values, hence the cast.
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
    // Trimming came first, so blanks before the comment stay: " A = b # c" gives the key "A " and
    // the value " b ".
    text = text.substr(0, text.find('#'));
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    *key = text.substr(0, equals);
    *value = text.substr(equals + 1);
    return true;
}

bool ReadConfigFile(std::map<std::string, std::string>& map, const char* path, std::string* refusal)
{
    map.clear();
    if (path == nullptr) return true;
    std::string text;
    std::string line;
    const SettingsFound found = ReadSettingsText(path, EntryName::SharedSettings, &text, &line);
    if (found == SettingsFound::Refused || found == SettingsFound::Unopened) {
        if (refusal != nullptr) *refusal = line;
        return false;
    }
    if (text.empty()) return true;
    // The stream reads text's own buffer, so text must stay alive and unchanged until fclose.
    FILE* file = fmemopen(&text[0], text.size(), "rb");
    if (file == nullptr) return true;
    ForEachConfigLine(file, [&](long, const std::string& found) {
        std::string key;
        std::string value;
        if (ReadConfigLine(found, &key, &value)) map.insert(std::make_pair(key, value));
    });
    std::fclose(file);
    return true;
}

int GetVarLibDirectory(const char* name, std::string& out, std::string* refusal)
{
    const std::string profile = name ? name : "";
    std::map<std::string, std::string> settings;
    const bool read = ReadConfigFile(
        settings, (std::string(QOR_SYSCONFDIR) + "/" + profile + "/" + profile + ".conf").c_str(), refusal);
    const auto var = settings.find("VAR");
    // With VAR=/data and the name abc, out becomes /data/lib/abc/.
    out = (var != settings.end() ? var->second : std::string(QOR_LOCALSTATEDIR)) + "/lib/" + profile + "/";
    return read ? 0 : -1;
}
