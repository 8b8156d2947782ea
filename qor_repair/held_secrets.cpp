#include "held_secrets.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "common/secret_setting.h"
#include "key_files.h"
#include "settings_document.h"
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

    // A file's whole text, from at, as the value it holds.
    Held WholeText(size_t at) const;

private:
    size_t LineOf(size_t at) const;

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
    return {at, said + " " + name + " on line " + std::to_string(LineOf(at))};
}

Held Places::Commented(size_t at, const std::string& name) const
{
    return {at, "a comment on line " + std::to_string(LineOf(at)) + " holds " + name};
}

Held Places::WholeText(size_t at) const
{
    return {at, "the text of a password's file on line " + std::to_string(LineOf(at))};
}

// What a scan found at a place: a match (its end, the name it holds, and
// whether a value follows the name), or where the next try starts.
struct Scanned
{
    bool matched = false;
    size_t end = 0;
    std::string name;
    bool valued = true;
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
    scanned.valued = (close == std::string::npos ? data.size() : close) > p + 1;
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
// (ReadConfigFile): trimmed, then split at its first "="; a line that starts
// with "#" is a comment, read the same after it.
struct SettingLine
{
    size_t at = 0;  // where the name starts
    std::string name;
    bool valued = false;
    bool comment = false;
};

// The line from at to end, when it holds a name (name characters alone,
// white space around it) and "=".
bool ReadSettingLine(const std::string& data, size_t at, size_t end, SettingLine* line)
{
    at = std::min(SkipSpaces(data, at), end);
    line->comment = at < end && data[at] == '#';
    while (at < end && (data[at] == '#' || IsSpace(data[at]))) ++at;
    const size_t nameEnd = std::min(NameEnd(data, at), end);
    const size_t equals = SkipSpaces(data, nameEnd);
    if (nameEnd == at || equals >= end || data[equals] != '=') return false;
    const size_t value = SkipSpaces(data, equals + 1);
    line->at = at;
    line->name = data.substr(at, nameEnd - at);
    line->valued = value < end;
    return true;
}

// Each line of data from at on that reads as "Name=value".
std::vector<SettingLine> SettingLines(const std::string& data, size_t at)
{
    std::vector<SettingLine> lines;
    while (at < data.size()) {
        const size_t lineEnd = std::min(data.find('\n', at), data.size());
        SettingLine line;
        if (ReadSettingLine(data, at, lineEnd, &line)) lines.push_back(std::move(line));
        at = lineEnd + 1;
    }
    return lines;
}

// What text (its places) holds, as HeldSecrets says it, each in its place,
// in no order.
std::vector<Held> HeldInText(const std::string& text, const Places& places)
{
    // A declaration's pseudo-attributes are no settings.
    const size_t skipped = DeclarationEnd(text);
    std::vector<Held> found;
    // Where attributes start: a line that holds one is not read again as text.
    std::set<size_t> attributes;
    for (const auto& [at, attribute] : Matches(text, skipped, AttributeAt)) {
        attributes.insert(at);
        if (attribute.valued && IsSecretSetting(attribute.name))
            found.push_back(places.Placed(at, attribute.name, "the attribute"));
    }
    for (const auto& [at, element] : Matches(text, skipped, ElementTextAt)) {
        if (IsPasswordName(element.name)) found.push_back(places.Placed(at, element.name, "the text of the element"));
    }
    // A text's names are not the kit's table: the kit's rule for what a file
    // others read holds as a password judges them, not every unknown name.
    for (const SettingLine& line : SettingLines(text, skipped)) {
        if (!line.valued || attributes.count(line.at) != 0 || !MayBePassword(line.name)) continue;
        found.push_back(line.comment ? places.Commented(line.at, line.name)
                                     : places.Placed(line.at, line.name, "the setting"));
    }
    return found;
}

}  // namespace

std::vector<std::string> HeldSecrets(const std::string& name, const std::string& data)
{
    const std::string text = SettingsText(WithoutKeys(data));
    const Places places(text);
    std::vector<Held> found = HeldInText(text, places);
    // A file named as a password's (register1.pass) holds one in its text.
    const size_t start = SkipSpaces(text, 0);
    if (found.empty() && IsPasswordName(name) && start < text.size()) found.push_back(places.WholeText(start));
    std::sort(found.begin(), found.end());
    std::vector<std::string> listed;
    for (size_t i = 0; i < found.size() && i < kHeldLimit; ++i) listed.push_back(found[i].second);
    if (found.size() > kHeldLimit) listed.push_back(std::to_string(found.size() - kHeldLimit) + " more");
    return listed;
}

}  // namespace qor_repair
