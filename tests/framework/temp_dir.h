/*
 * Gives a test a scratch directory: the constructor creates it under a random name, Write and Read
 * append file names straight to the path, hence its closing slash, and the destructor deletes it.
 */
#pragma once
// A fresh directory under the build's test root, removed with its content.
#include <boost/filesystem.hpp>

#include <fstream>
#include <string>

class TempDir {
public:
    TempDir()
    {
        namespace fs = boost::filesystem;
        path = (fs::temp_directory_path() / fs::unique_path("qor-fw-%%%%-%%%%-%%%%")).string() + "/";
        fs::create_directories(path);
    }
    ~TempDir()
    {
        // With an error code passed in, a failed removal does not throw from the destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path, ignored);
    }

    // The directory, ending with '/'.
    const std::string& Path() const { return path; }

    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path + name, std::ios::binary) << text;
        return path + name;
    }

    std::string Read(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path;
};
