#include "soap_traffic_masker.h"

#include "card_data_mask.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace loyalty {

namespace {

// Longer header names and element names cannot be the ones looked for.
constexpr size_t kLongestName = 128;
// Secret content longer than this is released as stars at once.
constexpr size_t kLongestSecret = 4096;
// The client identifier type whose masking a card number and a second track
// share: the number's run as MaskClientID leaves it, nothing after "=".
constexpr int kTrack2 = 2;
// A run of digits this long in a fragment may be a card number.
constexpr size_t kShortestCardNumber = 12;

const char kCdataStart[] = "<![CDATA[";
const char kCdataEnd[] = "]]>";
const char kCommentStart[] = "<!--";
const char kCommentEnd[] = "-->";

// What each character of a secret element's content is.
constexpr char kValueSign = 'v';
constexpr char kMarkupSign = 'm';
constexpr char kHiddenSign = 'h';

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool IsPrefixOf(const std::string& text, const char* whole)
{
    return text.size() <= std::strlen(whole) && std::strncmp(whole, text.c_str(), text.size()) == 0;
}

bool IsHeaderNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsNameStart(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return std::isalpha(byte) || c == '_' || c == ':' || byte >= 0x80;
}

// A card number or a second track as the centre's schema writes them.
bool IsPlainCardNumber(const std::string& value)
{
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '='; });
}

}  // namespace

CSoapTrafficMasker::Kind CSoapTrafficMasker::KindOf(const std::string& name)
{
    struct Row
    {
        const char* name;
        Kind kind;
    };
    static const Row kSecrets[] = {
        {"pan", Kind::CardNumber}, {"track2", Kind::CardNumber}, {"track1", Kind::Whole},
        {"track3", Kind::Whole},   {"wyrdata", Kind::Whole},     {"token", Kind::Whole},
    };
    const size_t colon = name.rfind(':');
    const char* local = name.c_str() + (colon == std::string::npos ? 0 : colon + 1);
    for (const Row& row : kSecrets) {
        if (std::strcmp(local, row.name) == 0) return row.kind;
    }
    return Kind::None;
}

std::string CSoapTrafficMasker::Hidden(const std::string& value, Kind kind)
{
    if (kind == Kind::CardNumber && IsPlainCardNumber(value)) return MaskCardData(value, kTrack2);
    return std::string(value.size(), '*');
}

std::string CSoapTrafficMasker::Feed(const char* bytes, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) Take(bytes[i], out);
    return out;
}

std::string CSoapTrafficMasker::Flush()
{
    std::string out;
    if (m_state == State::Secret) {
        m_element = Kind::Whole;
        const std::string held = m_lookahead;
        EndSecret(out);
        out += held;
    } else if (m_state == State::AttrValue) {
        if (m_value != Kind::None) m_value = Kind::Whole;
        EndAttrValue(out);
    } else {
        out += m_state == State::Markup ? "<" : m_pending;
    }
    m_pending.clear();
    m_state = State::Text;
    return out;
}

void CSoapTrafficMasker::Take(char c, std::string& out)
{
    switch (m_state) {
        case State::HeaderName:
            if (IsHeaderNameChar(c) && m_pending.size() < kLongestName) {
                m_pending += c;
                return;
            }
            out += m_pending;
            if (c == ':' && EndsWithNoCase(m_pending, "authorization")) {
                m_pending.clear();
                out += c;
                m_state = State::HeaderValue;
                return;
            }
            m_pending.clear();
            m_state = State::Text;
            Take(c, out);
            return;
        case State::HeaderValue:
            if (c == '\r' || c == '\n') {
                out += c;
                m_state = c == '\n' ? State::HeaderName : State::Text;
                return;
            }
            out += '*';
            return;
        case State::Text:
            if (c == '<') {
                m_state = State::Markup;
                return;
            }
            out += c;
            if (c == '\n') m_state = State::HeaderName;
            return;
        case State::Markup:
            // Only a start tag names a value. Anything else after "<" (an end
            // tag, a comment, CDATA, a declaration) is read on as text, so that
            // markup written inside a comment or CDATA section is seen too.
            out += '<';
            if (IsNameStart(c)) {
                out += c;
                m_name.assign(1, c);
                m_state = State::TagName;
                return;
            }
            m_state = State::Text;
            Take(c, out);
            return;
        case State::TagName:
            if (!IsSpace(c) && c != '>' && c != '/') {
                out += c;
                if (m_name.size() <= kLongestName) m_name += c;
                return;
            }
            m_element = m_name.size() <= kLongestName ? KindOf(m_name) : Kind::None;
            m_name.clear();
            m_closing = false;
            m_afterEquals = false;
            m_nameEnded = false;
            m_state = State::InTag;
            TakeInTag(c, out);
            return;
        case State::InTag:
            TakeInTag(c, out);
            return;
        case State::AttrValue:
            if (m_quote != 0 ? c == m_quote : IsSpace(c) || c == '>') {
                EndAttrValue(out);
                if (m_quote != 0)
                    out += c;
                else
                    TakeInTag(c, out);
                return;
            }
            if (m_value == Kind::None) {
                out += c;
                return;
            }
            m_pending += c;
            if (m_pending.size() > kLongestSecret) {
                out += std::string(m_pending.size(), '*');
                m_pending.clear();
                m_value = Kind::Whole;
            }
            return;
        case State::Secret:
            TakeSecret(c, out);
            return;
    }
}

// Between the attributes of a start tag.
void CSoapTrafficMasker::TakeInTag(char c, std::string& out)
{
    if (c == '>') {
        out += c;
        m_state = m_element != Kind::None && !m_closing ? State::Secret : State::Text;
        m_part = Part::Value;
        return;
    }
    if (m_afterEquals && !IsSpace(c)) {
        // The attribute's value starts: quoted, or (not well-formed, but
        // readable) up to a blank or the tag's end.
        m_afterEquals = false;
        m_closing = false;
        m_value = m_name.size() <= kLongestName ? KindOf(m_name) : Kind::None;
        m_name.clear();
        m_quote = c == '"' || c == '\'' ? c : 0;
        m_state = State::AttrValue;
        if (m_quote != 0)
            out += c;
        else
            Take(c, out);
        return;
    }
    out += c;
    m_closing = c == '/';
    if (c == '=') {
        m_afterEquals = true;
        return;
    }
    if (IsSpace(c)) {
        // The name stays for an '=' after blanks.
        m_nameEnded = !m_name.empty();
        return;
    }
    if (m_nameEnded || m_closing) {
        m_name.clear();
        m_nameEnded = false;
    }
    if (!m_closing && m_name.size() <= kLongestName) m_name += c;
}

void CSoapTrafficMasker::EndAttrValue(std::string& out)
{
    out += Hidden(m_pending, m_value);
    m_pending.clear();
    m_value = Kind::None;
    m_state = State::InTag;
}

// Inside a secret element: its text, CDATA sections and comments, up to the
// next tag.
void CSoapTrafficMasker::TakeSecret(char c, std::string& out)
{
    switch (m_part) {
        case Part::Value:
            if (c == '<') {
                m_lookahead.assign(1, c);
                m_part = Part::Lookahead;
                return;
            }
            KeepSecret(c, kValueSign, out);
            return;
        case Part::Lookahead:
            m_lookahead += c;
            if (m_lookahead == kCdataStart || m_lookahead == kCommentStart) {
                m_part = m_lookahead == kCdataStart ? Part::Cdata : Part::Comment;
                for (char markup : m_lookahead) KeepSecret(markup, kMarkupSign, out);
                m_lookahead.clear();
                return;
            }
            if (IsPrefixOf(m_lookahead, kCdataStart) || IsPrefixOf(m_lookahead, kCommentStart)) return;
            {
                // A tag: the value has ended.
                const std::string held = m_lookahead;
                m_lookahead.clear();
                EndSecret(out);
                for (char next : held) Take(next, out);
            }
            return;
        case Part::Cdata:
        case Part::Comment: {
            // A CDATA section's text is value; a comment's is no part of the
            // value but hidden all the same. Their end markers stay as they are.
            KeepSecret(c, m_part == Part::Cdata ? kValueSign : kHiddenSign, out);
            const char* end = m_part == Part::Cdata ? kCdataEnd : kCommentEnd;
            if (EndsWith(m_pending, end)) {
                std::fill(m_signs.end() - static_cast<long>(std::strlen(end)), m_signs.end(), kMarkupSign);
                m_part = Part::Value;
            }
            return;
        }
    }
}

void CSoapTrafficMasker::KeepSecret(char c, char sign, std::string& out)
{
    m_pending += c;
    m_signs += sign;
    if (m_pending.size() <= kLongestSecret) return;
    // Too long for a card number: released now, every value sign hidden.
    for (size_t i = 0; i < m_pending.size(); ++i) out += m_signs[i] == kMarkupSign ? m_pending[i] : '*';
    m_pending.clear();
    m_signs.clear();
    m_element = Kind::Whole;
}

// The value is the content's value signs read in order; each gets its hidden
// form back in its place.
void CSoapTrafficMasker::EndSecret(std::string& out)
{
    std::string value;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (m_signs[i] == kValueSign) value += m_pending[i];
    }
    const std::string hidden = Hidden(value, m_element);
    size_t next = 0;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (m_signs[i] == kValueSign)
            out += hidden[next++];
        else
            out += m_signs[i] == kHiddenSign ? '*' : m_pending[i];
    }
    m_pending.clear();
    m_signs.clear();
    m_lookahead.clear();
    m_part = Part::Value;
    m_state = State::Text;
}

std::string MaskTrafficFragment(const char* bytes, size_t length)
{
    CSoapTrafficMasker masker;
    std::string text = masker.Feed(bytes, length);
    text += masker.Flush();
    size_t run = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++run;
            continue;
        }
        if (run >= kShortestCardNumber)
            std::fill(text.begin() + static_cast<long>(i - run), text.begin() + static_cast<long>(i), '*');
        run = 0;
    }
    return text;
}

}  // namespace loyalty
