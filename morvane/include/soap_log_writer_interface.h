// The receiver of one client's SOAP debug output.
#pragma once

#include "interface.h"

// Operations after those of ulmarsh::Interface, in this order (a binary
// contract between separately built modules).
class ISoapLogWriter : public ulmarsh::Interface
{
public:
    static constexpr const char* IID = "ISoapLogWriter";

    // Writes one line of channel ("Test", "Send" or "Recv"); text is one line
    // (line feeds already turned into blanks).
    virtual void Write(const char* channel, const char* text) = 0;
    // Whether anybody receives its lines: nothing need be made for them
    // otherwise.
    virtual bool Heard() = 0;
};
