// The setting names every line that shows a setting's value is tried with,
// and whether it masks the value: every name but those of the kit's table of
// known settings that are no password's (a name ending in "password",
// "pass" or "pin", letter case aside).
#pragma once

#include <string_view>

namespace test_support {

struct CSecretName
{
    const char* name;
    bool secret;
};

constexpr CSecretName kSecretNames[] = {
    {"KeyPassword", true},
    {"keypassword", true},
    {"KeyPasword", true},
    {"keypassword2", true},
    {"KeyPassword_old", true},
    {"ProxyUserPass", true},
    {"ProxyUserPas", true},
    {"ProxyUserPa", true},
    {"DbPass", true},
    // A card's PIN, which the default settings name.
    {"NweGpkPin", true},
    {"KeyPin", true},
    // Names the kit does not know, near a known one or not.
    {"Termnal", true},
    {"terminal", true},
    {"ProxyUser", true},
    {"Passage", true},
    {"ProxyPwd", true},
    {"Passphrase", true},
    {"ProxyToken", true},
    {"Terminal", false},
    {"ProxyUserId", false},
    {"KeyFilePath", false},
    {"profile", false},
};

// The names of kSecretNames a file others may read is said to hold a
// password under: a password's name, and a name the kit does not know that
// is as near a password's as any known name (a tie counts for the
// password). The other names are said as unknown only.
constexpr std::string_view kPasswordNames[] = {
    "KeyPassword",  "keypassword", "KeyPasword", "keypassword2", "KeyPassword_old", "ProxyUserPass",
    "ProxyUserPas", "ProxyUserPa", "DbPass",     "NweGpkPin",    "KeyPin",
};

constexpr bool IsPasswordRow(std::string_view name)
{
    for (const std::string_view password : kPasswordNames)
        if (password == name) return true;
    return false;
}

}  // namespace test_support
