#include "TempDir.h"

#include "KeptLogs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

CTempDir::CTempDir() : CTempDir(std::filesystem::temp_directory_path().string()) {}

CTempDir::CTempDir(const std::string& parent)
{
    std::string pattern = (std::filesystem::path(parent) / "qor_test_XXXXXX").string();
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    m_slashed = m_path + "/";
}

CTempDir::~CTempDir()
{
    KeepLogFiles(m_path);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string CTempDir::Write(const std::string& name, const std::string& text) const
{
    const std::string path = *this / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string CTempDir::Read(const std::string& name) const
{
    return ReadFile(*this / name);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support
