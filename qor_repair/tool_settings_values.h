// Settings added to a tessik settings file's Init element, every byte the
// file held kept as it stands.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qor_repair {

// A setting's name and value.
using SettingValue = std::pair<std::string, std::string>;

// data, a tessik settings file (a QOR element and its Init child, as tessik
// reads them), with each of values its Init element lacks added to it, after
// its name, escaped as XML wants; those it holds already are never changed,
// their names put in *held. Refused when data holds no Init element to add
// to, or none that reads, with what was added, as the file plus those
// values.
std::string WithInitValues(const std::string& data, const std::vector<SettingValue>& values,
                           std::vector<std::string>* held);

// A new tessik settings file holding values alone in its Init element.
std::string InitValuesOnly(const std::vector<SettingValue>& values);

}  // namespace qor_repair
