// CSoapTrafficMasker: the SOAP traffic of one direction made fit for a log.
#pragma once

#include <string>

namespace loyalty {

// Hides what a log must never hold, wherever the stream is cut between
// calls: the value of any "...Authorization:" header (the proxy's
// credentials), and the values named "pan", "track1", "track2", "track3",
// "wyrdata" and "token" (a namespace prefix does not matter), whether element
// content (CDATA sections and comments inside it included) or attribute
// values. A card number ("pan") or second track keeps what MaskClientID
// leaves of its number and loses all of its tail after "="; a value that is
// not plainly such a number (an entity, a blank, any other sign in it), and
// every other named value, is hidden whole. Markup keeps its place, and
// everything keeps its length.
class CSoapTrafficMasker
{
public:
    // The masked text of the stream so far that is safe to release: a piece
    // that may still turn out to be secret (a header name, a value not yet
    // ended, a "<" not yet known) is held back for the next call.
    std::string Feed(const char* bytes, size_t length);

    // What is held back, released as the end of the stream: a value not yet
    // ended is hidden whole.
    std::string Flush();

private:
    enum class State
    {
        HeaderName,
        HeaderValue,
        Text,
        Markup,
        TagName,
        InTag,
        AttrValue,
        Secret
    };
    enum class Kind
    {
        None,
        CardNumber,
        Whole
    };
    // What the characters of an element's secret content are.
    enum class Part
    {
        Value,
        Lookahead,
        Cdata,
        Comment
    };

    // What a value of that element or attribute name is; a namespace prefix
    // does not count.
    static Kind KindOf(const std::string& name);
    // value as the log may show it.
    static std::string Hidden(const std::string& value, Kind kind);

    void Take(char c, std::string& out);
    void TakeInTag(char c, std::string& out);
    void TakeSecret(char c, std::string& out);
    void KeepSecret(char c, char sign, std::string& out);
    void EndSecret(std::string& out);
    void EndAttrValue(std::string& out);

    State m_state = State::HeaderName;
    std::string m_pending;  // held back: a header name, a "<", a secret value

    // The start tag being read.
    std::string m_name;  // element name, then the attribute name
    Kind m_element = Kind::None;
    bool m_closing = false;  // the tag's last sign was '/'
    bool m_afterEquals = false;
    bool m_nameEnded = false;  // blanks followed the attribute name
    char m_quote = 0;          // of the attribute value; 0 when unquoted
    Kind m_value = Kind::None;

    // A secret element's content: m_pending with, per character, a sign of
    // whether it belongs to the value, is markup kept as it is ("<![CDATA["),
    // or is hidden apart from the value (a comment's text).
    Part m_part = Part::Value;
    std::string m_signs;
    std::string m_lookahead;  // "<..." inside the content, not yet known
};

// A block cut out of the traffic (the bytes of a hex dump), hidden as the
// traffic is, and every run of twelve or more digits besides: the block may
// start inside a value, after the name that marks it.
std::string MaskTrafficFragment(const char* bytes, size_t length);

}  // namespace loyalty
