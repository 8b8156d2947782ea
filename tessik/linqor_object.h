// CLinqorObject: the core handed out by the C entry library liblinqor.so.1.
#pragma once

#include <memory>

#include "common/LibraryHandle.h"
#include "core_qor_object.h"

class CLinqorObject : public CCoreQorObject
{
public:
    static constexpr const char* kLibrary = "liblinqor.so.1";

    // Opens the library, takes both entry points (so that a library without
    // "DeleteQor" fails here, not at the end) and creates the core. Throws
    // std::runtime_error with the loader's text, or "Ошибка при создании
    // объекта QOR" when no core comes back; the library is closed again.
    CLinqorObject();
    // Hands the one reference held back to "DeleteQor", then closes the
    // library.
    ~CLinqorObject() override;

private:
    typedef ulmarsh::Interface* (*CreateQorEx)(const char* iid);
    typedef void (*DeleteQor)(ulmarsh::Interface* qor);

    std::unique_ptr<CLibraryHandle> m_library;
    DeleteQor m_deleteQor;
    // The pointer CreateQorEx gave, by which "DeleteQor" knows the kit.
    ulmarsh::Interface* m_qor;
};
