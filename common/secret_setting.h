// Which settings are secrets: the one rule of every line that shows a
// setting's value (the settings dump, an object's environment, the lines
// about an unknown setting or one that does not read, tessik's lines).
#pragma once

#include <cstddef>
#include <string_view>

// Whether name ends in "password" or "pass", letter case aside: KeyPassword,
// ProxyUserPass, a program's own DbPass.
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
    return endsWith("password") || endsWith("pass");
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

// Whether name is one of kKnownSettings (letter case counts, as it does
// when they are read).
constexpr bool IsKnownSetting(std::string_view name)
{
    for (const std::string_view known : kKnownSettings)
        if (known == name) return true;
    return false;
}

// Whether the value of the setting name is kept out of every log and every
// line of the tools: a password's name, or a name the kit does not know that
// is as near a password's as any other known name (KeyPasword,
// ProxyUserPas, keypassword2): a mistyped password is still the password.
bool IsSecretSetting(std::string_view name);
