#pragma once

#include <string>

// Owns one handle of the dynamic loader and closes it when destroyed.
class CLibraryHandle
{
public:
    // Opens the library (mode as OpenLibrary: negative means RTLD_LAZY).
    // Throws std::runtime_error with the loader's text when it does not open.
    CLibraryHandle(const std::string& path, int mode);
    ~CLibraryHandle();
    CLibraryHandle(const CLibraryHandle&) = delete;
    CLibraryHandle& operator=(const CLibraryHandle&) = delete;

    // The address of name. Throws std::runtime_error with the loader's text
    // when the library does not define it.
    void* GetSymbol(const char* name);

private:
    void* m_handle;
};
