#include "held_secrets.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

#include "common/config_file.h"
#include "common/printable_name.h"
#include "common/secret_setting.h"
#include "key_files.h"
#include "password_places.h"
#include "repair_lines.h"
#include "settings_document.h"
#include "settings_files.h"
#include "settings_text.h"

namespace qor_repair {

namespace {

// What a refusal lists of one file, the rest counted.
constexpr size_t kHeldLimit = 5;

// A place a value stands: where it starts (a comment's start for one in a
// comment), and the words naming it.
using Held = std::pair<size_t, std::string>;

// Where a comment stands: from "<!--" to just past "-->", or to the end.
using Span = std::pair<size_t, size_t>;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A character of a name as the scans read one: no space, no markup.
bool IsNameCharacter(char c)
{
    return !IsSpace(c) && std::strchr("<>=\"'/!?", c) == nullptr;
}

size_t SkipSpaces(const std::string& data, size_t at)
{
    while (at < data.size() && IsSpace(data[at])) ++at;
    return at;
}

// The end of the run of name characters from at.
size_t NameEnd(const std::string& data, size_t at)
{
    while (at < data.size() && IsNameCharacter(data[at])) ++at;
    return at;
}

// Where data's lines break and its comments stand, to place what is found
// by its line, or by the comment it stands in.
class Places
{
public:
    explicit Places(const std::string& data);

    // The place a value at at is said by: the comment it stands in, or
    // itself, in words.
    Held Placed(size_t at, const std::string& name, const std::string& said) const;

    // A value in the comment of a line of text ("# KeyPassword=…") at at.
    Held Commented(size_t at, const std::string& name) const;

    // What is said of the value at at, by the line it stands on.
    Held OnLine(size_t at, const std::string& said) const;

    // A file's whole text, from at, as the value it holds.
    Held WholeText(size_t at) const;

    // A private key at at.
    Held PrivateKey(size_t at) const;

    // The line at stands on, counted from 1.
    size_t LineOf(size_t at) const;

private:
    std::vector<size_t> m_lineBreaks;
    std::vector<Span> m_comments;
};

Places::Places(const std::string& data)
{
    for (size_t at = data.find('\n'); at != std::string::npos; at = data.find('\n', at + 1)) m_lineBreaks.push_back(at);
    for (size_t at = data.find("<!--"); at != std::string::npos; at = data.find("<!--", at)) {
        const size_t close = data.find("-->", at + 4);
        const size_t end = close == std::string::npos ? data.size() : close + 3;
        m_comments.emplace_back(at, end);
        at = end;
    }
}

size_t Places::LineOf(size_t at) const
{
    return 1 +
           static_cast<size_t>(std::lower_bound(m_lineBreaks.begin(), m_lineBreaks.end(), at) - m_lineBreaks.begin());
}

Held Places::Placed(size_t at, const std::string& name, const std::string& said) const
{
    // The comments stand one after another: the last one starting at or
    // before at is the only one that may hold it.
    const auto after = std::upper_bound(m_comments.begin(), m_comments.end(), Span{at, std::string::npos});
    if (after != m_comments.begin() && at < std::prev(after)->second) {
        const size_t start = std::prev(after)->first;
        return {start, "a comment on line " + std::to_string(LineOf(start)) + " holds " + name};
    }
    return OnLine(at, said + " " + name);
}

Held Places::OnLine(size_t at, const std::string& said) const
{
    return {at, said + " on line " + std::to_string(LineOf(at))};
}

Held Places::Commented(size_t at, const std::string& name) const
{
    return {at, "a comment on line " + std::to_string(LineOf(at)) + " holds " + name};
}

Held Places::WholeText(size_t at) const
{
    return {at, "the text of a password's file on line " + std::to_string(LineOf(at))};
}

Held Places::PrivateKey(size_t at) const
{
    return {at, "a private key on line " + std::to_string(LineOf(at))};
}

// What a scan found at a place: a match (its end, the name it holds, and
// whether a value follows the name), or where the next try starts.
struct Scanned
{
    bool matched = false;
    size_t end = 0;
    std::string name;
    bool valued = true;
    std::string value;  // an attribute's, as it stands between its quotes
};

// A try failed: the next one is at next.
Scanned NotHere(size_t next)
{
    Scanned scanned;
    scanned.end = next;
    return scanned;
}

// An attribute at at: its name, then "=", then a quoted value (to the end of
// data when unclosed), spaces around "=". Where the name cannot be followed
// so, no later start within it can be either: the next try is past it.
Scanned AttributeAt(const std::string& data, size_t at)
{
    const size_t nameEnd = NameEnd(data, at);
    if (nameEnd == at) return NotHere(at + 1);
    size_t p = SkipSpaces(data, nameEnd);
    if (p >= data.size() || data[p] != '=') return NotHere(nameEnd);
    p = SkipSpaces(data, p + 1);
    if (p >= data.size() || (data[p] != '"' && data[p] != '\'')) return NotHere(nameEnd);
    const size_t close = data.find(data[p], p + 1);
    Scanned scanned;
    scanned.matched = true;
    scanned.end = close == std::string::npos ? data.size() : close + 1;
    scanned.name = data.substr(at, nameEnd - at);
    scanned.value = data.substr(p + 1, (close == std::string::npos ? data.size() : close) - p - 1);
    scanned.valued = !scanned.value.empty();
    return scanned;
}

// An element's start tag at at, not an empty one, and the first character
// of its text after spaces (in a CDATA section or not).
Scanned ElementTextAt(const std::string& data, size_t at)
{
    if (data[at] != '<') return NotHere(at + 1);
    const size_t nameEnd = NameEnd(data, at + 1);
    if (nameEnd == at + 1) return NotHere(at + 1);
    const size_t close = data.find_first_of("<>", nameEnd);
    if (close == std::string::npos || data[close] != '>' || data[close - 1] == '/') return NotHere(at + 1);
    size_t p = SkipSpaces(data, close + 1);
    if (data.compare(p, 9, "<![CDATA[") == 0) p += 9;
    if (p >= data.size() || IsSpace(data[p]) || data[p] == '<' || data[p] == ']') return NotHere(at + 1);
    Scanned scanned;
    scanned.matched = true;
    scanned.end = p + 1;
    scanned.name = data.substr(at + 1, nameEnd - at - 1);
    return scanned;
}

// Each match of scan from at on, left to right, as a search finds them, and
// where each starts.
std::vector<std::pair<size_t, Scanned>> Matches(const std::string& data, size_t at,
                                                Scanned (*scan)(const std::string&, size_t))
{
    std::vector<std::pair<size_t, Scanned>> found;
    while (at < data.size()) {
        Scanned scanned = scan(data, at);
        const size_t next = scanned.end;
        if (scanned.matched) found.emplace_back(at, std::move(scanned));
        at = next;
    }
    return found;
}

// A line of text as the kit's reader of "Name=value" files reads one
// (ReadConfigLine): its name, trimmed; a line that starts with "#" is a
// comment, read the same after it.
struct SettingLine
{
    size_t at = 0;  // where the name starts
    std::string name;
    bool valued = false;  // more than blanks after the "=": "#x" is a value to a shell
    bool comment = false;
};

// The line at at, as *setting, when it reads as "Name=value".
bool ReadSettingLine(const std::string& line, size_t at, SettingLine* setting)
{
    size_t p = SkipSpaces(line, 0);
    setting->comment = p < line.size() && line[p] == '#';
    while (p < line.size() && (line[p] == '#' || IsSpace(line[p]))) ++p;
    std::string key;
    std::string value;
    if (!ReadConfigLine(line.substr(p), &key, &value)) return false;
    const size_t keyEnd = key.find_last_not_of(" \t\n\r\f\v");
    if (keyEnd == std::string::npos) return false;
    setting->at = at + p;
    setting->name = key.substr(0, keyEnd + 1);
    setting->valued = SkipSpaces(line, p + key.size() + 1) < line.size();
    return true;
}

// Each line of text from at on that reads as "Name=value", the lines as the
// kit's reader takes them (ForEachConfigLine).
std::vector<SettingLine> SettingLines(const std::string& text, size_t at)
{
    std::vector<SettingLine> lines;
    if (at >= text.size()) return lines;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(
        fmemopen(const_cast<char*>(text.data() + at), text.size() - at, "r"), &std::fclose);
    if (file == nullptr) throw Refused(std::string("its lines could not be read: ") + std::strerror(errno));
    ForEachConfigLine(file.get(), [&](long start, const std::string& line) {
        SettingLine setting;
        if (ReadSettingLine(line, at + static_cast<size_t>(start), &setting)) lines.push_back(std::move(setting));
    });
    return lines;
}

// Whether a line's name is said to hold a password by isPassword: the
// name whole, as the kit reads it ("Key Password"), or its last word, the
// one a shell sets ("export QOR_KEY_PASS").
bool NamesPassword(const std::string& name, bool (*isPassword)(std::string_view))
{
    const size_t space = name.find_last_of(" \t\n\r\f\v");
    return isPassword(name) || (space != std::string::npos && isPassword(name.substr(space + 1)));
}

// A name found in a file as a line says it: as it stands where it is a
// name's characters and blanks alone, else as data (Quoted, as
// PrintableName writes it), so that no bracket or semicolon of it reads as
// the line's own.
std::string NameSaid(const std::string& name)
{
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("_.-: ", c) != nullptr;
    });
    return plain ? name : Quoted(PrintableName(name));
}

// A property of log settings as log4cplus reads one: where its line starts,
// its key and its value.
struct LogProperty
{
    size_t at = 0;
    std::string key;
    std::string value;
};

// Each property text holds as log4cplus reads a properties file: lines
// split at "\n", blanks before each left out; an empty line or one that
// starts with "#" is none; a "\r" at its end dropped; the key up to the
// first "=" without the blanks before it, the value after it without those
// around it. A line with no "=" holds none ("include FILE" names a file,
// judged where it lies).
std::vector<LogProperty> LogProperties(const std::string& text)
{
    std::vector<LogProperty> properties;
    for (size_t start = 0; start < text.size();) {
        const size_t lineEnd = std::min(text.find('\n', start), text.size());
        size_t at = start;
        while (at < lineEnd && IsSpace(text[at])) ++at;
        std::string line = text.substr(at, lineEnd - at);
        start = lineEnd + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        LogProperty property{at, line.substr(0, equals), line.substr(equals + 1)};
        while (!property.key.empty() && IsSpace(property.key.back())) property.key.pop_back();
        property.value.erase(0, SkipSpaces(property.value, 0));
        properties.push_back(std::move(property));
    }
    return properties;
}

// What log settings hold: log4cplus's own properties ("log4cplus." and on)
// carry levels, appender names, classes, patterns, files and switches, as
// no appender log4cplus or the kit makes reads a password, whatever a
// logger or appender is called; any other property is the kit's or the
// site's, filling "${key}" in theirs, and holds a password under a
// password's name.
std::vector<Held> HeldInLogSettings(const std::string& text, const Places& places)
{
    static const std::string kOwn = "log4cplus.";
    std::vector<Held> found;
    for (const LogProperty& property : LogProperties(text)) {
        if (property.key.compare(0, kOwn.size(), kOwn) == 0 || property.value.empty() || !IsPasswordName(property.key))
            continue;
        found.push_back(places.OnLine(property.at, "the setting " + NameSaid(property.key)));
    }
    return found;
}

// What a file of lines the kit reads as the profile's .conf holds: a line
// "Name=value" under a password's name (the kit's rule of names, which its
// table of settings is held to); a comment is none.
std::vector<Held> HeldInConfigLines(const std::string& text, const Places& places)
{
    std::vector<Held> found;
    for (const SettingLine& line : SettingLines(text, 0))
        if (line.valued && !line.comment && NamesPassword(line.name, IsPasswordName))
            found.push_back(places.OnLine(line.at, "the setting " + NameSaid(line.name)));
    return found;
}

// What text (its places) holds, as HeldSecrets says it, each in its place,
// in no order.
std::vector<Held> HeldInText(const std::string& text, const Places& places)
{
    // What the kit reads of a declaration is no setting; what else it
    // holds is read as an attribute anywhere is.
    const size_t skipped = DeclarationEnd(text);
    std::vector<Held> found;
    // The lines where attributes, or a password's element, stand: markup,
    // not read again as text.
    std::set<size_t> markup;
    for (const auto& [at, attribute] : Matches(text, 0, AttributeAt)) {
        markup.insert(places.LineOf(at));
        if (at < skipped && IsDeclarationName(attribute.name)) continue;
        if (attribute.valued && IsSecretSetting(attribute.name))
            found.push_back(places.Placed(at, NameSaid(attribute.name), "the attribute"));
        else if (IsUrlSetting(attribute.name) && PasswordsInUrl(attribute.value).Any())
            found.push_back(places.Placed(at, NameSaid(attribute.name), "a password in the URL of the attribute"));
    }
    for (const auto& [at, element] : Matches(text, skipped, ElementTextAt)) {
        if (!IsPasswordName(element.name)) continue;
        markup.insert(places.LineOf(at));
        found.push_back(places.Placed(at, NameSaid(element.name), "the text of the element"));
    }
    // A text's names are not the kit's table: the kit's rule for what a file
    // others read holds as a password judges them, not every unknown name.
    for (const SettingLine& line : SettingLines(text, skipped)) {
        if (!line.valued || markup.count(places.LineOf(line.at)) != 0 || !NamesPassword(line.name, MayBePassword))
            continue;
        found.push_back(line.comment ? places.Commented(line.at, NameSaid(line.name))
                                     : places.Placed(line.at, NameSaid(line.name), "the setting"));
    }
    return found;
}

// What text holds as reading reads it.
std::vector<Held> HeldAsRead(SettingsReading reading, const std::string& text, const Places& places)
{
    switch (reading) {
        case SettingsReading::LogSettings:
            return HeldInLogSettings(text, places);
        case SettingsReading::ConfigLines:
            return HeldInConfigLines(text, places);
        case SettingsReading::Certificates:
            return {};
        case SettingsReading::Other:
            break;
    }
    return HeldInText(text, places);
}

// What a URL holds that is a password (PasswordsInUrl), where: "its URL's
// user:password@", "its URL's query parameter password".
std::vector<std::string> UrlPasswordsSaid(const std::string& url)
{
    const UrlPasswords found = PasswordsInUrl(url);
    std::vector<std::string> said;
    if (found.userInfo) said.push_back("its URL's user:password@");
    for (const std::string& parameter : found.parameters)
        said.push_back("its URL's query parameter " + NameSaid(parameter));
    return said;
}

// Whether value holds password as a word of its own, as it stands or with a
// URL's escapes decoded.
bool HoldsPassword(const std::string& value, const std::string& password)
{
    return FindPasswordWord(value, password) != std::string::npos ||
           FindPasswordWord(PercentDecoded(value), password) != std::string::npos;
}

}  // namespace

std::vector<std::string> PasswordsIn(const std::vector<std::pair<std::string, std::string>>& attributes,
                                     const std::vector<SitePassword>& sitePasswords)
{
    std::vector<std::string> found;
    for (const auto& [name, value] : attributes) {
        const std::string attribute = "the attribute " + NameSaid(name) + " holds ";
        const std::vector<std::string> inUrl =
            IsUrlSetting(name) ? UrlPasswordsSaid(value) : std::vector<std::string>{};
        for (const std::string& where : inUrl) found.push_back(attribute + "a password in " + where);
        if (!inUrl.empty()) continue;
        for (const SitePassword& password : sitePasswords)
            if (HoldsPassword(value, password.value)) {
                found.push_back(attribute + "the site's " + password.source + " in its value");
                break;
            }
    }
    return found;
}

std::vector<std::string> HeldSecrets(const std::string& name, const std::string& data, SettingsReading reading,
                                     const std::vector<SitePassword>& sitePasswords)
{
    const KeyMaterial material = ReadKeyMaterial(data);
    const std::string text = SettingsText(material.text);
    const Places places(text);
    std::vector<Held> found = HeldAsRead(reading, text, places);
    // The site's passwords, on lines where the file's reading found none.
    std::set<size_t> lines;
    for (const Held& held : found) lines.insert(places.LineOf(held.first));
    for (const SitePassword& password : sitePasswords)
        for (size_t at = password.file == name ? std::string::npos : FindPasswordWord(text, password.value);
             at != std::string::npos; at = FindPasswordWord(text, password.value, at + 1))
            if (lines.insert(places.LineOf(at)).second)
                found.push_back(places.OnLine(at, "the site's " + password.source));
    for (const size_t at : material.privateKeys) found.push_back(places.PrivateKey(at));
    // A file named as a password's (register1.pass) holds one in its text.
    const size_t start = SkipSpaces(text, 0);
    if (found.empty() && reading == SettingsReading::Other && IsPasswordName(name) && start < text.size())
        found.push_back(places.WholeText(start));
    std::sort(found.begin(), found.end());
    std::vector<std::string> listed;
    for (size_t i = 0; i < found.size() && i < kHeldLimit; ++i) listed.push_back(found[i].second);
    if (found.size() > kHeldLimit) listed.push_back(std::to_string(found.size() - kHeldLimit) + " more");
    return listed;
}

}  // namespace qor_repair
