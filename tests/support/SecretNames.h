// The setting names every line that shows a setting's value is tried with,
// and whether it masks the value: a password's name by its end, and a name
// the kit does not know that is as near a password's as any known name (a
// tie counts for the password); known names and their near misses shown.
#pragma once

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
    // As near ProxyUserId as ProxyUserPass.
    {"ProxyUserPa", true},
    {"DbPass", true},
    {"Terminal", false},
    {"Termnal", false},
    {"ProxyUserId", false},
    {"ProxyUser", false},
    {"KeyFilePath", false},
    {"Passage", false},
};

}  // namespace test_support
