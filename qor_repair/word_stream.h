// Words a reading in a child says as it goes, each as Encoded gives it: the
// child writes them in turn, and root takes each as it comes, never what
// was said whole, so that what a reading of another user's bytes holds in
// root's process is bounded by the longest word it may say.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qor_repair {

// The child's side: words written on fd, gathered a few at a time.
class WordWriter
{
public:
    explicit WordWriter(int fd) : m_fd(fd) {}
    // false once a write failed: what follows reaches no one.
    bool Add(const std::string& word);
    // Writes what was gathered.
    bool Flush();

private:
    int m_fd;
    std::string m_gathered;
    bool m_failed = false;
};

// Root's side: what came handed to Add piece by piece, and each word whole
// to heard as it completes.
class WordReader
{
public:
    // heard is given no word longer than limit.
    WordReader(size_t limit, std::function<void(const std::string&)> heard) : m_limit(limit), m_heard(std::move(heard))
    {
    }
    // false, taking nothing more, once what came is not Encoded words, or
    // says a word longer than the limit.
    bool Add(std::string_view piece);
    // Whether what came ended at a word's end.
    bool Whole() const { return !m_wrong && !m_sized && m_pending.empty(); }

private:
    size_t m_limit;
    std::function<void(const std::string&)> m_heard;
    std::string m_pending;  // the word's size's digits, then its bytes
    bool m_sized = false;   // its size read: m_size
    size_t m_size = 0;
    bool m_wrong = false;
};

}  // namespace qor_repair
