/*
 * Copies texts into memory that the arena owns and frees everything together: CopyString takes its
 * buffer from Create, which records the container that Clear, also run by the destructor, deletes.
 */
#include "multy_type_factory.h"

#include "log_levels.h"

#include <log4cplus/logger.h>

#include <cstring>

namespace loyalty {

namespace {

void LogToRoot(const char* text)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    if (root.isEnabledFor(ulmarsh::LOG_DBG)) root.forcedLog(ulmarsh::LOG_DBG, text);
}

}  // namespace

CMultyTypeFactory::~CMultyTypeFactory()
{
    Clear();
}

char* CMultyTypeFactory::CopyString(const char* text)
{
    const char* source = text != nullptr ? text : "";
    // The extra byte is the terminator: "abc" takes 4 bytes, NULL or "" takes 1.
    const size_t size = std::strlen(source) + 1;
    char* copy = Create<char>(static_cast<int>(size));
    std::memcpy(copy, source, size);
    return copy;
}

void CMultyTypeFactory::Clear()
{
    LogToRoot("CMultyTypeFactory::Clear");
    for (IBase* container : m_containers) delete container;
    // Emptying the list keeps a second Clear, such as the destructor's, from deleting the same
    // containers again.
    m_containers.clear();
    LogToRoot("CMultyTypeFactory::~Clear");
}

}  // namespace loyalty
