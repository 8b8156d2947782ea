// One user's settings added to that user's own tessik settings file's Init
// element, every byte the file held kept as it stands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "repair_targets.h"
#include "settings_files.h"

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

// The attributes of data's Init element, as tessik reads them, in order.
// Refused when data holds no Init element in a QOR element that reads.
std::vector<SettingValue> InitValues(const std::string& data);

// Each of values keep takes that is not empty, as words: its setting's
// name, then its value.
std::vector<std::string> KeptValueWords(const std::vector<SettingValue>& values, bool (*keep)(const std::string&));

// A new tessik settings file holding values alone in its Init element.
std::string InitValuesOnly(const std::vector<SettingValue>& values);

// values (taken out of env_vars.xml, kept for root in copy) added to user's
// own tessik.<user>.xml, which root writes, the user's, with its own group,
// 0600: made where there is none, else added to where it lacks them
// (WithInitValues, read with its owner's rights); a value it holds is its
// own, kept. Refused, the values left in copy alone, where that file is no
// regular file of the user's or root's with one name, or cannot be added
// to. Each thing done said.
void AddToolValues(const SettingsDirectory& settings, const RepairUser& user, const std::vector<SettingValue>& values,
                   const std::string& copy);

}  // namespace qor_repair
