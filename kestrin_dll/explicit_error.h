// Whether a client result is the processing centre's own refusal.
#pragma once

namespace loyalty {

// The centre answered and refused: a status code from 100 to 399 (results
// -399 to -100) except 172 (service temporarily unavailable), or -991. Such
// an answer is final, so nothing is reversed after it; any other negative
// result leaves the operation's fate at the centre unknown.
inline bool IsExplicitError(int code) { return (code >= -399 && code <= -100 && code != -172) || code == -991; }

}  // namespace loyalty
