// CSoapTrafficMasker: the SOAP traffic of one direction made fit for a log.
#pragma once

#include <string>

namespace loyalty {

// Hides what a log must never hold, wherever the stream is cut between
// calls: the value of any "...Authorization:" header (the proxy's
// credentials), the card number in "pan" and "track2" (MaskClientID), and
// all of "track1", "track3", "wyrdata" and "token" (track data and
// secrets; a namespace prefix does not matter).
class CSoapTrafficMasker
{
public:
    // The masked text of the stream so far that is safe to release: a piece
    // that may still turn out to be secret (an unfinished tag, header name or
    // element content) is held back for the next call.
    std::string Feed(const char* bytes, size_t length);

private:
    enum class State { HeaderName, Text, Tag, Secret, HeaderValue };
    enum class Secret { CardNumber, Whole };

    void Take(char c, std::string& out);
    void EndTag(std::string& out);

    State m_state = State::HeaderName;
    Secret m_secret = Secret::Whole;
    std::string m_pending;  // held back: a header name, a tag or secret content
};

}  // namespace loyalty
