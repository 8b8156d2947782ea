#include "linqor_object.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

const char* const kNoCore = "Ошибка при создании объекта QOR";

}  // namespace

CLinqorObject::CLinqorObject()
    : m_library(new CLibraryHandle(kLibrary, RTLD_LAZY)), m_deleteQor(nullptr), m_qor(nullptr)
{
    auto create = reinterpret_cast<CreateQorEx>(m_library->GetSymbol("CreateQorEx"));
    m_deleteQor = reinterpret_cast<DeleteQor>(m_library->GetSymbol("DeleteQor"));
    ulmarsh::Interface* qor = create(loyalty::IKestrin::IID);
    if (qor == nullptr) throw std::runtime_error(kNoCore);
    m_core = ulmarsh::SI<loyalty::IKestrin>(qor);
    if (m_core.Get() == nullptr) {
        m_deleteQor(qor);
        throw std::runtime_error(kNoCore);
    }
    // The holder's reference is the one handed back at the end, so the one
    // that came from CreateQorEx goes now: exactly one stays.
    qor->Release();
    m_qor = qor;
}

CLinqorObject::~CLinqorObject()
{
    m_core.Detach();
    m_deleteQor(m_qor);
}
