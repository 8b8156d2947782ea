/*
 * Merges settings into the attributes of a tessik file's Init element by editing its text, not by
 * writing a parsed document back, so comments and layout survive. TinyXML serves to look values up
 * and to prove an edit: an insertion is tried, parsed again and accepted only if it changes
 * nothing but the added attributes. AddToolValues applies this to one user's file, making it when
 * absent and otherwise reading it through SettingsWordsAsWriter before replacing it. Content that
 * cannot be handled raises Refused, which AddToolValues turns into a message saying where the
 * values remain.
 */
#include "tool_settings_values.h"

#include <tinyxml.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "common/repair_command.h"
#include "as_writer.h"
#include "common/xml_document.h"
#include "entry_aside.h"
#include "repair_lines.h"

namespace qor_repair {

namespace {

const std::string kInitStart = "<Init";

// The document data holds as tessik reads it; false when it does not parse.
bool Parsed(const std::string& data, CXmlDocument* document)
{
    // Depth is judged on the raw text first, because TinyXML parses nested elements recursively
    // and deep nesting would use up the stack.
    if (CXmlDocument::FindTooDeep(data.c_str(), TIXML_DEFAULT_ENCODING) != nullptr) return false;
    document->Parse(data.c_str());
    return !document->Error();
}

// The Init element tessik reads its settings from, or NULL.
TiXmlElement* InitOf(CXmlDocument& document)
{
    TiXmlElement* root = document.FirstChildElement("QOR");
    return root == nullptr ? nullptr : root->FirstChildElement("Init");
}

// A common form for comparing two documents; its text is never what goes into a settings file.
std::string Printed(const CXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

// values as attributes, each after a space.
std::string Attributes(const std::vector<SettingValue>& values)
{
    std::string text;
    for (const auto& [name, value] : values) {
        std::string escaped;
        // Escaping keeps a value inside its quotes: a"b becomes a&quot;b, which parses back to
        // a"b.
        TiXmlBase::EncodeString(value, &escaped);
        text += " " + name + "=\"" + escaped + "\"";
    }
    return text;
}

// Whether candidate reads as the document printed as original, its Init
// holding added too.
bool ReadsAs(const std::string& candidate, const std::string& original, const std::vector<SettingValue>& added)
{
    CXmlDocument document;
    if (!Parsed(candidate, &document)) return false;
    TiXmlElement* init = InitOf(document);
    if (init == nullptr) return false;
    for (const auto& [name, value] : added) {
        // Comparing the parsed value with the one asked for also proves that the escaping survived
        // the round trip.
        const char* read = init->Attribute(name.c_str());
        if (read == nullptr || value != read) return false;
        // Taken off again so that what remains can be compared with the original; left on, every
        // candidate would differ.
        init->RemoveAttribute(name.c_str());
    }
    return Printed(document) == original;
}

}  // namespace

std::string WithInitValues(const std::string& data, const std::vector<SettingValue>& values,
                           std::vector<std::string>* held)
{
    CXmlDocument document;
    if (!Parsed(data, &document)) throw Refused("does not parse as tessik reads it");
    const TiXmlElement* init = InitOf(document);
    if (init == nullptr) throw Refused("holds no Init element in a QOR element");
    std::vector<SettingValue> added;
    for (const SettingValue& value : values) {
        // Presence decides, not content: an attribute set to an empty string counts as held. With
        // a="1" in the file and a=2, b=3 asked for, a goes to held and b to added.
        if (init->Attribute(value.first.c_str()) != nullptr)
            held->push_back(value.first);
        else
            added.push_back(value);
    }
    if (added.empty()) return data;
    // The Init element's start is the one "<Init" whose attributes, added
    // after its name, read as the file's with them: one in a comment or
    // a value does not.
    const std::string original = Printed(document);
    const std::string attributes = Attributes(added);
    for (size_t at = data.find(kInitStart); at != std::string::npos; at = data.find(kInitStart, at + 1)) {
        const size_t end = at + kInitStart.size();
        // The name must end here, so "<Initial" is passed over; the size test comes first so that
        // data[end] is not read past the text.
        if (end >= data.size() ||
            (!std::isspace(static_cast<unsigned char>(data[end])) && data[end] != '/' && data[end] != '>'))
            continue;
        // Inserted right after the name: <Init a="1"/> with b=3 becomes <Init b="3" a="1"/>, the
        // bytes on both sides untouched.
        const std::string candidate = data.substr(0, end) + attributes + data.substr(end);
        if (ReadsAs(candidate, original, added)) return candidate;
    }
    throw Refused("its Init element could not be added to as it stands");
}

std::vector<SettingValue> InitValues(const std::string& data)
{
    CXmlDocument document;
    // InitOf runs only after a successful parse; a failed parse and a missing element both give
    // NULL and share one refusal.
    const TiXmlElement* init = Parsed(data, &document) ? InitOf(document) : nullptr;
    if (init == nullptr) throw Refused("holds no Init element in a QOR element that reads as tessik reads it");
    std::vector<SettingValue> values;
    for (const TiXmlAttribute* attribute = init->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        values.emplace_back(attribute->NameTStr(), attribute->ValueStr());
    return values;
}

std::vector<std::string> KeptValueWords(const std::vector<SettingValue>& values, bool (*keep)(const std::string&))
{
    std::vector<std::string> words;
    for (const auto& [setting, value] : values) {
        // Names and values are pushed together, so the result has even length: a=1 and an empty b
        // give just "a", "1" if keep accepts a.
        if (value.empty() || !keep(setting)) continue;
        words.push_back(setting);
        words.push_back(value);
    }
    return words;
}

std::string InitValuesOnly(const std::vector<SettingValue>& values)
{
    return "<QOR>\n  <Init" + Attributes(values) + "/>\n</QOR>\n";
}

void AddToolValues(const SettingsDirectory& settings, const RepairUser& user, const std::vector<SettingValue>& values,
                   const std::string& copy)
{
    if (values.empty()) return;
    std::vector<std::string> names;
    for (const SettingValue& value : values) names.push_back(value.first);
    const std::string name = "tessik." + user.name + ".xml";
    const std::string path = settings.path + "/" + name;
    // Names only: the values themselves stay out of the messages built from this.
    const std::string listed = Joined(names, ", ") + ", taken out of " + std::string(kEnvVars);
    struct stat st;
    if (!LstatAt(settings.fd, name, &st)) {
        ReplaceSettingsFile(settings, name, InitValuesOnly(values), user.uid, user.gid, 0600);
        Say(RepairWord(path) + ": made, " + user.name + "'s, 0600, for its tessik: its Init holds " + listed);
        return;
    }
    const std::string left = ", not changed: " + listed + ", stay in " + RepairWord(copy) +
                             " (root's, 0600) alone; root adds them to its Init, " + user.name + "'s, 0600";
    // One link is required because a second name would still lead to the old file after a
    // replacement.
    if (!S_ISREG(st.st_mode) || (st.st_uid != 0 && st.st_uid != user.uid) || st.st_nlink != 1) {
        Refuse(RepairWord(path) + " (" + Described(st) + "): not a regular file of " + user.name +
               "'s or root's with one name" + left);
        return;
    }
    std::vector<std::string> said;
    try {
        said = SettingsWordsAsWriter(settings, name, st, [&](const std::string& data) {
            std::vector<std::string> held;
            const std::string text = WithInitValues(data, values, &held);
            // The callback returns a single list, so the new text travels as its first word and
            // the held names follow it.
            held.insert(held.begin(), text);
            return held;
        });
        if (said.empty()) throw Refused("its reading, with its owner's rights, said no text");
        // Words after the first count the settings already held: with three values and one held,
        // said has 2 words and 1 < 3 writes the file. When all are held nothing is written, so its
        // owner and mode stay as they were.
        if (said.size() - 1 < values.size()) ReplaceSettingsFile(settings, name, said[0], user.uid, user.gid, 0600);
    } catch (const Refused& refusal) {
        Refuse(RepairWord(path) + " (" + Described(st) + "): " + refusal.what() + left);
        return;
    }
    const std::vector<std::string> own(said.begin() + 1, said.end());
    std::vector<std::string> added;
    for (const std::string& each : names)
        if (std::find(own.begin(), own.end(), each) == own.end()) added.push_back(each);
    const std::string kept = "its own " + Joined(own, ", ") + " kept, not those of " + RepairWord(copy);
    if (added.empty())
        Say(RepairWord(path) + ": " + kept);
    else
        Say(RepairWord(path) + ": " + Joined(added, ", ") + ", taken out of " + kEnvVars +
            ", added to its Init: " + user.name + "'s, 0600 now" + (own.empty() ? "" : "; " + kept));
}

}  // namespace qor_repair
