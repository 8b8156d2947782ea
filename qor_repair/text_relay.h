// What a program of another user's prints, on its way to root's terminal:
// as text (PrintableText), so that no escape sequence or control it prints
// drives the terminal, and its UTF-8 text (Russian lines) as it is; where
// any process of that user's could have written it, each line marked so.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace qor_repair {

class TextRelay
{
public:
    // Relays to fd, every line after mark ("prog (run as register1): ");
    // with an empty mark, as it comes.
    TextRelay(int fd, std::string mark) : m_fd(fd), m_mark(std::move(mark)) {}
    // Writes the characters bytes completes; a character cut at their end
    // waits for the bytes after it, so it is not taken for broken UTF-8.
    void Add(const char* bytes, size_t size);
    // Writes what waited, once nothing more comes.
    void End();

private:
    void Write(const std::string& text);

    int m_fd;
    std::string m_mark;
    std::string m_waiting;
    bool m_lineStarts = true;  // what comes next starts a line
};

}  // namespace qor_repair
