/*
 * Turns a user id into a text that stands for that id alone, and reads the numbered form back.
 * UserName looks the id up, then looks the found name up again to see that it leads back to the
 * same id. A failed lookup, an unportable character or a shared name leads to the prefix and the
 * number. ReadUserId accepts that numbered form alone.
 */
#include "common/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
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

std::vector<char> EntryBuffer()
{
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure to suggest.
    return std::vector<char>(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
}

// Whether name is the name of the entry that getpwnam finds for user: a
// name two entries share reads back as the first one's user id alone.
bool NamesOnly(const std::string& name, uid_t user)
{
    std::vector<char> buffer = EntryBuffer();
    struct passwd entry;
    struct passwd* found = nullptr;
    return getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
           found->pw_uid == user;
}

}  // namespace

std::string UserName(uid_t user)
{
    // The strings of entry point into buffer, so it must outlive their use.
    std::vector<char> buffer = EntryBuffer();
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsPortableName(found->pw_name) && NamesOnly(found->pw_name, user))
        return found->pw_name;
    return kUserIdPrefix + std::to_string(user);
}

std::string EffectiveUserName()
{
    return UserName(geteuid());
}

bool ReadUserId(const std::string& text, uid_t* uid)
{
    const std::string prefix = kUserIdPrefix;
    constexpr size_t kLongestId = 10;  // 4294967294
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string digits = text.substr(prefix.size());
    // Ten digits cannot overflow 64 bits. "0" passes and "007" does not, so an id has one
    // spelling.
    if (digits.empty() || digits.size() > kLongestId || (digits[0] == '0' && digits.size() > 1)) return false;
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // 4294967295 also has ten digits and is refused here, with *uid untouched.
    if (value >= static_cast<uid_t>(-1)) return false;
    *uid = static_cast<uid_t>(value);
    return true;
}
