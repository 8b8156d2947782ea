#include "xml_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "system_text.h"
#include "xml_document.h"

namespace {

// TinyXML's LoadFile by name, with the open's error kept: TinyXML drops it.
bool LoadRegularFile(CXmlDocument& document, const std::string& path, int& error, struct stat* opened)
{
    document.SetValue(path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        error = errno;
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (opened != nullptr && fstat(fileno(file), opened) != 0) *opened = {};
    const bool loaded = document.LoadFile(file);
    std::fclose(file);
    return loaded;
}

}  // namespace

bool LoadXmlFile(CXmlDocument& document, const std::string& path, int* error, struct stat* opened)
{
    if (opened != nullptr) *opened = {};
    int failure = 0;
    struct stat status;
    bool loaded = false;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        failure = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    else
        loaded = LoadRegularFile(document, path, failure, opened);
    if (error != nullptr) *error = failure;
    return loaded;
}

std::string XmlLoadFailure(const CXmlDocument& document, int error)
{
    if (error != 0) return ErrnoText(error);
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR)
        return "элементы вложены глубже " + std::to_string(kMaxXmlDepth) + " уровней";
    std::string text = document.ErrorDesc();
    if (document.ErrorRow() > 0)
        text += " [строка " + std::to_string(document.ErrorRow()) + ", столбец " + std::to_string(document.ErrorCol()) +
                "]";
    return text;
}
