// A VFS over another passes on each call it does not change. Its file
// struct File begins with the sqlite3_file SQLite sees, and the real file
// lies right behind it, in the space SQLite allocates.
#pragma once

#include <sqlite3.h>

namespace sorbel {

// The real file behind file, a File.
template <class File>
sqlite3_file* RealFile(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1);
}

// Call passes the file method Method on to the real file behind a File.
template <class File, auto Method>
struct PassOnToFile;
template <class File, class Result, class... Arguments,
          Result (*sqlite3_io_methods::*Method)(sqlite3_file*, Arguments...)>
struct PassOnToFile<File, Method>
{
    static Result Call(sqlite3_file* file, Arguments... arguments)
    {
        sqlite3_file* real = RealFile<File>(file);
        return (real->pMethods->*Method)(real, arguments...);
    }
};

// Call passes the VFS method Method on to the VFS RealOf gives.
template <auto Method, sqlite3_vfs* (*RealOf)(sqlite3_vfs*)>
struct PassOnToVfs;
template <class Result, class... Arguments, Result (*sqlite3_vfs::*Method)(sqlite3_vfs*, Arguments...),
          sqlite3_vfs* (*RealOf)(sqlite3_vfs*)>
struct PassOnToVfs<Method, RealOf>
{
    static Result Call(sqlite3_vfs* vfs, Arguments... arguments)
    {
        sqlite3_vfs* real = RealOf(vfs);
        return (real->*Method)(real, arguments...);
    }
};

// Version 3 file methods that pass every call on to the real file; a VFS
// sets its own in place of those it changes.
template <class File>
sqlite3_io_methods ForwardingMethods()
{
    using M = sqlite3_io_methods;
    return {3,
            PassOnToFile<File, &M::xClose>::Call,
            PassOnToFile<File, &M::xRead>::Call,
            PassOnToFile<File, &M::xWrite>::Call,
            PassOnToFile<File, &M::xTruncate>::Call,
            PassOnToFile<File, &M::xSync>::Call,
            PassOnToFile<File, &M::xFileSize>::Call,
            PassOnToFile<File, &M::xLock>::Call,
            PassOnToFile<File, &M::xUnlock>::Call,
            PassOnToFile<File, &M::xCheckReservedLock>::Call,
            PassOnToFile<File, &M::xFileControl>::Call,
            PassOnToFile<File, &M::xSectorSize>::Call,
            PassOnToFile<File, &M::xDeviceCharacteristics>::Call,
            PassOnToFile<File, &M::xShmMap>::Call,
            PassOnToFile<File, &M::xShmLock>::Call,
            PassOnToFile<File, &M::xShmBarrier>::Call,
            PassOnToFile<File, &M::xShmUnmap>::Call,
            PassOnToFile<File, &M::xFetch>::Call,
            PassOnToFile<File, &M::xUnfetch>::Call};
}

// A version 2 VFS named name over real (which RealOf gives for it), whose
// files are File with real's right behind, that opens through open, keeps
// data for its calls, and passes every other call on.
template <class File, sqlite3_vfs* (*RealOf)(sqlite3_vfs*)>
sqlite3_vfs ForwardingVfs(const sqlite3_vfs& real, const char* name, void* data,
                          int (*open)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*))
{
    using V = sqlite3_vfs;
    return {2, static_cast<int>(sizeof(File)) + real.szOsFile, real.mxPathname, nullptr, name, data, open,
            // Files by name.
            PassOnToVfs<&V::xDelete, RealOf>::Call, PassOnToVfs<&V::xAccess, RealOf>::Call,
            PassOnToVfs<&V::xFullPathname, RealOf>::Call,
            // Loadable extensions.
            PassOnToVfs<&V::xDlOpen, RealOf>::Call, PassOnToVfs<&V::xDlError, RealOf>::Call,
            PassOnToVfs<&V::xDlSym, RealOf>::Call, PassOnToVfs<&V::xDlClose, RealOf>::Call,
            // The system's randomness, sleep, time and last error.
            PassOnToVfs<&V::xRandomness, RealOf>::Call, PassOnToVfs<&V::xSleep, RealOf>::Call,
            PassOnToVfs<&V::xCurrentTime, RealOf>::Call, PassOnToVfs<&V::xGetLastError, RealOf>::Call,
            PassOnToVfs<&V::xCurrentTimeInt64, RealOf>::Call,
            // System calls are not overridden through it.
            nullptr, nullptr, nullptr};
}

}  // namespace sorbel
