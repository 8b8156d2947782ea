#pragma once

// Thin wrappers of the dynamic loader, and where a loaded module lies.

#include <string>

// dlopen(path, mode); a negative mode means RTLD_LAZY. Null on failure
// (GetDlErrorText tells why). The caller closes the handle with CloseLibrary.
void* OpenLibrary(const char* path, int mode);
// dlsym; null when the symbol is missing.
void* GetLibrarySymbol(void* handle, const char* name);
// dlclose; true when it succeeded.
bool CloseLibrary(void* handle);
// The loader's last error text (in UTF-8, whatever the locale), empty when
// there is none.
std::string GetDlErrorText();

// Absolute directory, without a trailing '/', of the file that defines symbol
// once library is loaded (through the loader's search path). When library or
// symbol is null, or the library does not load, the directory of the
// deliverable holding this code. Empty when the library loads but the symbol
// is not found, or the path cannot be resolved.
std::string GetModuleDirectory(const char* library, const char* symbol);
// GetModuleDirectory(library, symbol) + '/' + library.
std::string GetLibraryFullPath(const char* library, const char* symbol);

// Keeps the module that holds address loaded for the rest of the process,
// whoever unloads it (RTLD_NODELETE): for code another library calls back
// long after (its objects' methods, an exit handler). True when it stays;
// the program itself always does.
bool KeepModuleLoaded(const void* address);
