// A CSSLParser made as the factory makes it: constructed on a configuration
// node of its own, first reference, OnCreate; released with the holder.
#pragma once

#include "ssl_parser.h"
#include "support/FakeFactory.h"

namespace ssltap_test {

class ParserHolder
{
public:
    // loglevel: the node's `loglevel` attribute, none when NULL. Throws
    // std::runtime_error when OnCreate fails.
    ParserHolder(test_support::CFakeFactory& factory, const char* loglevel);
    ~ParserHolder();
    ParserHolder(const ParserHolder&) = delete;
    ParserHolder& operator=(const ParserHolder&) = delete;

    CSSLParser* operator->() const { return m_parser; }
    CSSLParser* Get() const { return m_parser; }
    // The parser's "ISSLParser" part, as the client holds it.
    ISSLParser* Interface() const { return m_parser; }

private:
    CSSLParser* m_parser;
};

}  // namespace ssltap_test
