#include "xml_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "judged_settings.h"
#include "kit_entry.h"
#include "printable_name.h"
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

// A document has one root element: TinyXML reads on past it, where every
// reader of the kit's files takes the first alone, so what a second holds
// would be used by nothing and kept from no log; the site move's parser
// refuses such a file too. A second one refuses the document, naming it and
// where it starts.
bool HasOneRoot(CXmlDocument& document)
{
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* second = root != nullptr ? root->NextSiblingElement() : nullptr;
    if (second == nullptr) return true;
    document.Refuse("второй корневой элемент " + PrintableName(second->Value()) + " [строка " +
                    std::to_string(second->Row()) + ", столбец " + std::to_string(second->Column()) +
                    "]: корневой элемент в файле XML должен быть один, удалите лишний");
    return false;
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
    if (loaded) loaded = HasOneRoot(document);
    if (error != nullptr) *error = failure;
    return loaded;
}

bool LoadJudgedXmlFile(CXmlDocument& document, const std::string& path, EntryName kind, int* error, struct stat* opened)
{
    if (opened != nullptr) *opened = {};
    if (error != nullptr) *error = 0;
    document.SetValue(path.c_str());
    KitEntry entry;
    std::string line;
    switch (OpenJudgedSettings(path, kind, &entry, &line)) {
        case SettingsFound::Missing:
        case SettingsFound::Unopened:
            if (error != nullptr) *error = errno;
            document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
            return false;
        case SettingsFound::Refused:
            document.Refuse(line);
            return false;
        case SettingsFound::Opened:
            break;
    }
    std::FILE* file = fdopen(entry.fd, "rb");
    if (file == nullptr) {
        if (error != nullptr) *error = errno;
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    entry.Release();
    if (opened != nullptr) *opened = entry.st;
    const bool loaded = document.LoadFile(file);
    std::fclose(file);
    return loaded && HasOneRoot(document);
}

std::string XmlLoadFailure(const CXmlDocument& document, int error)
{
    if (error != 0) return ErrnoText(error);
    if (!document.Refusal().empty()) return document.Refusal();
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR)
        return "элементы вложены глубже " + std::to_string(kMaxXmlDepth) + " уровней";
    std::string text = document.ErrorDesc();
    if (document.ErrorRow() > 0)
        text += " [строка " + std::to_string(document.ErrorRow()) + ", столбец " + std::to_string(document.ErrorCol()) +
                "]";
    return text;
}
