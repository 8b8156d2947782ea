#include "settings_site.h"

#include <sys/stat.h>

#include <algorithm>

#include "as_writer.h"
#include "entry_aside.h"
#include "repair_lines.h"
#include "settings_document.h"
#include "settings_files.h"
#include "tool_settings_values.h"

namespace qor_repair {

namespace {

// The settings that hold the site's passwords.
constexpr const char* kSiteSettings[] = {"KeyPassword", "ProxyUserPass"};

bool IsSiteSetting(const std::string& name)
{
    return std::find(std::begin(kSiteSettings), std::end(kSiteSettings), name) != std::end(kSiteSettings);
}

// value added to values, once.
template <typename Value>
void AddOnce(std::vector<Value>* values, Value value)
{
    if (std::find(values->begin(), values->end(), value) == values->end()) values->push_back(std::move(value));
}

// How the site's settings are read from a file's data.
using SettingsReader = std::vector<SettingValue> (*)(const std::string&);

std::vector<SettingValue> EnvVarsValues(const std::string& data)
{
    return ReadSettingsDocument(data).attributes;
}

// How the file at name (st) holds the site's settings: as env_vars.xml
// (itself, or a copy of it root kept) or as tessik's; nullptr for neither.
SettingsReader ReaderOf(const std::string& name, const struct stat& st)
{
    const std::string kept = std::string(kEnvVars) + ".older-";
    if (!S_ISREG(st.st_mode)) return nullptr;
    if (name == kEnvVars || (name.compare(0, kept.size(), kept) == 0 && st.st_uid == 0 && (st.st_mode & 077) == 0))
        return EnvVarsValues;
    return IsToolSettingsName(name) ? InitValues : nullptr;
}

}  // namespace

SiteSettings ReadSiteSettings(const SettingsDirectory& settings)
{
    SiteSettings site;
    for (const std::string& name : SortedNames(settings.fd, settings.path)) {
        struct stat st;
        if (!LstatAt(settings.fd, name, &st)) continue;
        const SettingsReader reader = ReaderOf(name, st);
        if (reader == nullptr) continue;
        std::vector<std::string> said;
        try {
            const HeldFd fd(OpenSettingsFile(settings, name, st));
            const std::string data = ReadSettingsFile(fd.Get(), settings.path + "/" + name);
            said = WordsAsWriter(WriterOf(st), [&] {
                std::vector<std::string> words;
                for (const auto& [setting, value] : reader(data)) {
                    if (value.empty() || !IsSiteSetting(setting)) continue;
                    words.push_back(setting);
                    words.push_back(value);
                }
                return words;
            });
        } catch (const Refused&) {
            continue;
        } catch (const SystemFailure&) {
            continue;
        }
        for (size_t i = 0; i + 1 < said.size(); i += 2)
            if (IsSiteSetting(said[i])) AddOnce(&site.passwords, SitePassword{said[i], said[i + 1]});
    }
    return site;
}

}  // namespace qor_repair
