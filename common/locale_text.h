// The kit's texts are UTF-8; the texts of the system's libraries are in the
// character set of the process's locale, which the host (or the tool) chose:
// the C library's error texts and what gSOAP, Boost and the standard library
// make of them. Every line the kit writes or hands out passes here, so that it
// is UTF-8 whatever the locale.
#pragma once

#include <string>

// text with each stretch of bytes above 0x7F that is not UTF-8 read in the
// character set of the calling thread's locale and written in UTF-8. ASCII and
// UTF-8 pass as they are, so a line joining the kit's texts and a system's
// text comes out whole, and a text passed twice stays as it was. A stretch
// the locale's character set does not read either (in the "C" or a UTF-8
// locale, or a byte the set leaves undefined) stays as it is too. Locale
// character sets keep ASCII as it is and write every other character with
// bytes above 0x7F (KOI8-R, CP1251, ISO-8859-5); no process-wide state is
// changed, and threads may call it at once.
std::string LocaleTextToUtf8(std::string text);
