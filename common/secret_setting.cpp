#include "common/secret_setting.h"

#include <algorithm>
#include <limits>

#include "common/nearest_name.h"
#include "common/printable_name.h"

std::string ShownSettingValue(std::string_view name, const std::string& value)
{
    return IsSecretSetting(name) ? kMaskedSettingValue : PrintableName(value);
}

bool MayBePassword(std::string_view name)
{
    if (IsPasswordName(name)) return true;
    if (IsKnownSetting(name)) return false;
    // A tie counts for the password: which of equals is named first is no
    // reason to leave one unsaid.
    size_t nearestPassword = std::numeric_limits<size_t>::max();
    size_t nearestOther = nearestPassword;
    const std::string text(name);
    for (const std::string_view known : kKnownSettings) {
        size_t& nearest = IsPasswordName(known) ? nearestPassword : nearestOther;
        nearest = std::min(nearest, NameDistance(text, std::string(known)));
    }
    return nearestPassword <= nearestOther;
}
