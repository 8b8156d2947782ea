/*
 * Builds a parser on a fresh configuration node and ties one reference on it to the holder's
 * lifetime.
 */
#include "ParserHolder.h"

#include <stdexcept>

#include "support/FakeSysObject.h"
#include "wrapper.h"

namespace ssltap_test {

ParserHolder::ParserHolder(test_support::CFakeFactory& factory, const char* loglevel)
{
    test_support::CFakeSysObject* node = factory.NewNode("SSLParser", nullptr);
    if (loglevel != nullptr) node->SetAttribute("loglevel", loglevel);
    m_parser = new ulmarsh::CObjectWrapper<CSSLParser>(node);
    node->Release();
    m_parser->CObject::AddRef();
    if (m_parser->OnCreate() < 0) {
        // A constructor that throws gets no destructor call, so the reference is given back here.
        m_parser->CObject::Release();
        throw std::runtime_error("CSSLParser::OnCreate failed");
    }
}

ParserHolder::~ParserHolder()
{
    m_parser->CObject::Release();
}

}  // namespace ssltap_test
