// Failures of the TLS library, with the library's own explanation.
#pragma once

#include <stdexcept>
#include <string>

namespace sslpp {

// The oldest error of the calling thread's TLS error queue as text (at most
// 1023 bytes), followed by " " + file + "\" + line of the next error when the
// library gives one; both errors leave the queue. Empty when the queue is.
std::string GetOpensslErrorText();

// what() is message + " [" + GetOpensslErrorText() + " ]", read when the
// exception is made.
class CSSLException : public std::runtime_error
{
public:
    explicit CSSLException(const std::string& message);
};

}  // namespace sslpp
