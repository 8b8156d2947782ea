// Which settings' values a line may show: the one rule of every line that
// shows a setting (the settings dump, an object's environment, the lines
// about an unknown setting or one that does not read, tessik's lines). A
// value is shown only for a setting the kit reads that is no secret: a name
// it does not know may be anything, a password of a program's own or a
// mistyped one, so its value is never shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a line shows in place of a value it may not show.
inline constexpr char kMaskedSettingValue[] = "********";

// Whether name ends in "password", "pass" or "pin", letter case aside:
// KeyPassword, ProxyUserPass, NweGpkPin (a card's PIN), a program's own
// DbPass.
constexpr bool IsPasswordName(std::string_view name)
{
    const auto endsWith = [name](std::string_view suffix) {
        if (name.size() < suffix.size()) return false;
        for (std::size_t i = 0; i < suffix.size(); ++i) {
            char c = name[name.size() - suffix.size() + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != suffix[i]) return false;
        }
        return true;
    };
    return endsWith("password") || endsWith("pass") || endsWith("pin");
}

// The settings the kit reads, by the names a site writes them under: the
// variables of env_vars.xml (the default text of tessik and liblinqor, and
// those their configuration refers to), the profile directory the framework
// sets beside them, and the attributes of tessik's Init. The core's and
// tessik's tables of settings are held to it as they compile, the default
// texts by a test.
inline constexpr std::string_view kKnownSettings[] = {
    "profile",
    "Version",
    "BackgndFlushPeriod",
    "FlushTimeout",
    "ConnectTimeout",
    "SendRecvTimeout",
    "ConnectionString",
    "EchoURL",
    "Location",
    "Terminal",
    "PartnerID",
    "CertSubjectName",
    "CertIssuerName",
    "CertFilePath",
    "KeyFilePath",
    "KeyPassword",
    "ProxyHost",
    "ProxyPort",
    "ProxyUserId",
    "ProxyUserPass",
    "TimeLimit",
    "RowLimit",
    "LPCRequestTimeout",
    "MinCheckOnlinePeriod",
    "MaxCheckOnlinePeriod",
    "PeriodStep",
    "PythonMemoryLimit",
    "NweGpkPin",
};

// Whether name is one of names (letter case counts, as it does when
// settings are read).
template <std::size_t N>
constexpr bool IsAmong(const std::string_view (&names)[N], std::string_view name)
{
    for (const std::string_view each : names)
        if (each == name) return true;
    return false;
}

// Whether name is one of kKnownSettings.
constexpr bool IsKnownSetting(std::string_view name)
{
    return IsAmong(kKnownSettings, name);
}

// The settings of kKnownSettings whose values the kit reads as URLs (the
// centre's address, the echo's page): a user:password@ or a query there is
// a URL's, whatever else the value holds.
inline constexpr std::string_view kUrlSettings[] = {
    "ConnectionString",
    "EchoURL",
};

// Whether name is one of kUrlSettings.
constexpr bool IsUrlSetting(std::string_view name)
{
    return IsAmong(kUrlSettings, name);
}

constexpr bool UrlSettingsKnown()
{
    for (const std::string_view url : kUrlSettings)
        if (!IsKnownSetting(url)) return false;
    return true;
}
static_assert(UrlSettingsKnown(), "every URL setting is one the kit reads");

// Whether the value of the setting name is kept out of every log and every
// line of the tools: every name but those of kKnownSettings that are no
// password's.
constexpr bool IsSecretSetting(std::string_view name)
{
    return !IsKnownSetting(name) || IsPasswordName(name);
}

// The value of the setting name as a line shows it: kMaskedSettingValue for
// a secret, else the value as PrintableName writes it.
std::string ShownSettingValue(std::string_view name, const std::string& value);

// Whether a file others may read that holds name with a value is said to
// hold a password: a password's name, or a name the kit does not know that
// is as near a password's as any other known name (KeyPasword,
// ProxyUserPas, keypassword2), a mistyped password being still the
// password. Other unknown names are said as unknown, not as passwords.
bool MayBePassword(std::string_view name);
