// What a program of another user's prints, on its way to root's terminal:
// as text (PrintableText), so that no escape sequence or control it prints
// drives the terminal, and its UTF-8 text (Russian lines) as it is.
#pragma once

#include <cstddef>
#include <string>

namespace qor_repair {

class TextRelay
{
public:
    // Relays to fd.
    explicit TextRelay(int fd) : m_fd(fd) {}
    // Writes the characters bytes completes; a character cut at their end
    // waits for the bytes after it, so it is not taken for broken UTF-8.
    void Add(const char* bytes, size_t size);
    // Writes what waited, once nothing more comes.
    void End();

private:
    void Write(const std::string& text) const;

    int m_fd;
    std::string m_waiting;
};

}  // namespace qor_repair
