#include "common/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

bool IsPortableName(const std::string& name)
{
    if (name.empty()) return false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

}  // namespace

std::string UserName(uid_t user)
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsPortableName(found->pw_name))
        return found->pw_name;
    return std::to_string(user);
}

std::string EffectiveUserName()
{
    return UserName(geteuid());
}
