#include "common/LibraryHandle.h"

#include <stdexcept>

#include "common/dynamic_library.h"

CLibraryHandle::CLibraryHandle(const std::string& path, int mode) : m_handle(OpenLibrary(path.c_str(), mode))
{
    if (!m_handle) throw std::runtime_error(GetDlErrorText());
}

CLibraryHandle::~CLibraryHandle()
{
    if (m_handle) CloseLibrary(m_handle);
}

void* CLibraryHandle::GetSymbol(const char* name)
{
    GetDlErrorText();  // clears a stale error, so that the text below is ours
    void* address = GetLibrarySymbol(m_handle, name);
    if (!address) throw std::runtime_error(GetDlErrorText());
    return address;
}
