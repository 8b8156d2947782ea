#include "soap_traffic_masker.h"

#include "mask_client_id.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace loyalty {

namespace {

// Longer header names and tags cannot be the ones looked for.
constexpr size_t kLongestName = 128;
// Secret content longer than this is released as stars at once.
constexpr size_t kLongestSecret = 4096;

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

}  // namespace

std::string CSoapTrafficMasker::Feed(const char* bytes, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i)
        Take(bytes[i], out);
    return out;
}

void CSoapTrafficMasker::Take(char c, std::string& out)
{
    switch (m_state)
    {
    case State::HeaderName:
        if (IsNameChar(c) && m_pending.size() < kLongestName)
        {
            m_pending += c;
            return;
        }
        out += m_pending;
        if (c == ':' && EndsWithNoCase(m_pending, "authorization"))
        {
            m_pending.clear();
            out += c;
            m_state = State::HeaderValue;
            return;
        }
        m_pending.clear();
        m_state = State::Text;
        Take(c, out);
        return;
    case State::Text:
        if (c == '<')
        {
            m_pending = c;
            m_state = State::Tag;
            return;
        }
        out += c;
        if (c == '\n')
            m_state = State::HeaderName;
        return;
    case State::Tag:
        m_pending += c;
        if (c == '>')
            EndTag(out);
        else if (m_pending.size() > kLongestName)
        {
            out += m_pending;
            m_pending.clear();
            m_state = State::Text;
        }
        return;
    case State::Secret:
        if (c == '<')
        {
            out += m_secret == Secret::CardNumber ? MaskClientID(m_pending) : std::string(m_pending.size(), '*');
            m_pending = c;
            m_state = State::Tag;
            return;
        }
        m_pending += c;
        if (m_pending.size() > kLongestSecret)
        {
            out += std::string(m_pending.size(), '*');
            m_pending.clear();
        }
        return;
    case State::HeaderValue:
        if (c == '\r' || c == '\n')
        {
            out += c;
            m_state = c == '\n' ? State::HeaderName : State::Text;
            return;
        }
        out += '*';
        return;
    }
}

// m_pending holds a whole tag "<...>": an opening tag of a secret element
// starts its content.
void CSoapTrafficMasker::EndTag(std::string& out)
{
    std::string name;
    const bool opening = m_pending.size() > 2 && m_pending[1] != '/' && m_pending[1] != '?' && m_pending[1] != '!'
                         && m_pending[m_pending.size() - 2] != '/';
    if (opening)
    {
        size_t end = 1;
        while (end < m_pending.size() && !std::isspace(static_cast<unsigned char>(m_pending[end]))
               && m_pending[end] != '>' && m_pending[end] != '/')
            ++end;
        name = m_pending.substr(1, end - 1);
        const size_t colon = name.rfind(':');
        if (colon != std::string::npos)
            name.erase(0, colon + 1);
    }
    out += m_pending;
    m_pending.clear();
    m_state = State::Text;
    if (name == "pan" || name == "track2")
    {
        m_secret = Secret::CardNumber;
        m_state = State::Secret;
    }
    else if (name == "track1" || name == "track3" || name == "wyrdata" || name == "token")
    {
        m_secret = Secret::Whole;
        m_state = State::Secret;
    }
}

}  // namespace loyalty
