#include "env_vars_file.h"

#include "qor_paths.h"
#include "root_log.h"
#include "xml_merge.h"
#include "common/file_owner.h"
#include "common/kit_entry.h"
#include "common/nearest_name.h"
#include "common/path_utils.h"
#include "common/printable_name.h"
#include "common/secret_setting.h"
#include "common/xml_document.h"
#include "common/xml_file.h"
#include "common/system_text.h"

#include <tinyxml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace ulmarsh {

namespace {

// The host's default text, as the refusal of a too deep one names it.
const char kDefaultText[] = "env_vars.xml (умолчательный текст)";

std::string PrintDocument(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

// Parses the host's default text into document; a text that does not parse
// or holds no root element throws failure + the parser's description.
void ParseDefault(CXmlDocument& document, const char* text, const char* failure)
{
    document.Parse(text);
    if (document.Error() || document.RootElement() == nullptr)
        throw std::runtime_error(failure + std::string(document.ErrorDesc()));
}

std::string RootVersion(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.RootElement();
    const char* version = root != nullptr ? root->Attribute("Version") : nullptr;
    return version != nullptr ? version : "";
}

// The file's settings as a line shows them: its root element with each
// attribute, values by the rule of secrets. Nothing else of the file's text
// (a comment, an element's text, another element) is shown: it may hold
// anything, an old password among it.
std::string ShownSettings(const TiXmlElement& root)
{
    TiXmlElement shown(PrintableName(root.Value()).c_str());
    for (const TiXmlAttribute* a = root.FirstAttribute(); a != nullptr; a = a->Next())
        shown.SetAttribute(PrintableName(a->Name()).c_str(), ShownSettingValue(a->Name(), a->Value()).c_str());
    TiXmlPrinter printer;
    shown.Accept(&printer);
    return printer.Str();
}

// Gives the new file the old one's owner, group and mode; a writer that may
// not give files away leaves them its own. Without an old file: mode 0640.
// The owner goes first: changing it clears set-id bits of the mode.
bool TakeOverOwnerAndMode(int fd, const struct stat* old)
{
    if (old == nullptr) return ::fchmod(fd, 0640) == 0;
    if (::fchown(fd, old->st_uid, old->st_gid) != 0)
        QOR_LOG_ROOT(LOG_WAR, "Не удалось сохранить владельца файла: " + ErrnoText(errno));
    return ::fchmod(fd, old->st_mode & 07777) == 0;
}

// The setter with which a program gives the core what a password of the
// file gives it; empty for a name the core does not read.
std::string SetterOf(const std::string& name)
{
    if (name == "KeyPassword") return "SetKeyPassword";
    if (name == "ProxyUserPass") return "SetProxyUserPassword";
    return "";
}

// Every register user's kit reads the file, so a password in it is no
// longer the one user's it was given to when group or others may read it: a
// WAR line for each, naming the file, its owner and mode and the setting
// (never its value), with where the password goes instead.
void WarnReadablePasswords(const std::string& path, const TiXmlElement& root, const struct stat& file)
{
    if ((file.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    const std::string tool = PrintableName(DirectoryOf(path) + "/tessik.<пользователь>.xml");
    for (const TiXmlAttribute* a = root.FirstAttribute(); a != nullptr; a = a->Next()) {
        if (!MayBePassword(a->Name()) || *a->Value() == '\0') continue;
        const std::string setter = SetterOf(a->Name());
        QOR_LOG_ROOT(LOG_WAR, "Настройки " + PrintableName(path) + " (" + OwnerAndMode(file) + "): пароль " +
                                  PrintableName(a->Name()) +
                                  " доступен для чтения группе или остальным; чтобы исправить, удалите его из файла: "
                                  "программа задаёт его сама" +
                                  (setter.empty() ? "" : " (" + setter + ")") + ", tessik читает его из " + tool +
                                  " (права 0600)");
    }
}

}  // namespace

CEnvVarsFile::CEnvVarsFile(const std::string& profileName)
    : path(std::string(QOR_SYSCONFDIR) + "/" + profileName + "/env_vars.xml")
{
}

bool CEnvVarsFile::Prepare(const char* defaultText, std::string* failure) const
{
    if (failure != nullptr) failure->clear();
    const auto prepare = [&] {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
            Create(defaultText);
        else
            Update(defaultText);
        return 0;
    };
    return AtExceptionBoundary<>(prepare, UfoLogged(failure)) == 0;
}

void CEnvVarsFile::Create(const char* defaultText) const
{
    QOR_LOG_ROOT(LOG_INF, "Создание нового файла " + PrintableName(path));
    CXmlDocument defaults(kDefaultText);
    ParseDefault(defaults, defaultText, "Ошибка при разборе умолчательного файла конфигурации env_vars.xml ");
    Write(defaults);
    QOR_LOG_ROOT(LOG_INF, "Файл успешно создан");
}

void CEnvVarsFile::Update(const char* defaultText) const
{
    QOR_LOG_ROOT(LOG_INF, "Обновление файла " + PrintableName(path));
    CXmlDocument defaults(kDefaultText);
    ParseDefault(defaults, defaultText, "Ошибка при загрузке умолчательного файла конфигурации env_vars.xml ");
    CXmlDocument existing;
    int error = 0;
    if (!LoadJudgedXmlFile(existing, path, EntryName::SharedSettings, &error) || existing.RootElement() == nullptr)
        throw std::runtime_error("Ошибка при загрузке файла конфигурации " + path + " " +
                                 XmlLoadFailure(existing, error));
    const std::string version = RootVersion(defaults);
    if (RootVersion(existing) == version) {
        QOR_LOG_ROOT(LOG_INF, "Файл не нуждается в обновлении");
        return;
    }
    CXmlMerge merged("windows-1251");
    merged.Merge(existing, defaults);
    if (merged.RootElement() != nullptr) merged.RootElement()->SetAttribute("Version", version.c_str());
    Write(merged);
    QOR_LOG_ROOT(LOG_INF, "Файл успешно обновлен");
}

void CEnvVarsFile::Write(const TiXmlDocument& document) const
{
    const std::string text = PrintDocument(document);
    // The file as it is (a link at the path is not followed but replaced).
    struct stat old;
    const bool hasOld = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Through the door: replaced whole, or, where the directory takes no
    // new file, rewritten in place when the table lets it be.
    std::string problem;
    bool inPlace = false;
    const int error = ReplaceKitFileAt(
        path, EntryName::Settings, text, 0600,
        [&](int fd) { return TakeOverOwnerAndMode(fd, hasOld ? &old : nullptr); }, hasOld ? &inPlace : nullptr,
        &problem);
    if (error != 0) throw std::runtime_error("Ошибка при сохранении файла " + path + ": " + problem);
    if (inPlace)
        QOR_LOG_ROOT(LOG_WAR, "Каталог файла " + PrintableName(path) + " закрыт для записи: файл перезаписан на месте");
}

namespace {

std::mutex g_loadedMutex;
std::string g_loadedPath;

}  // namespace

std::string CEnvVarsFile::LoadedPath()
{
    std::lock_guard<std::mutex> lock(g_loadedMutex);
    return g_loadedPath;
}

bool CEnvVarsFile::ReadVariables(Variables& vars, std::string* failure) const
{
    vars.clear();
    QOR_LOG_ROOT(LOG_INF, PrintableName(path));
    CXmlDocument document;
    int error = 0;
    struct stat file;
    if (!LoadJudgedXmlFile(document, path, EntryName::SharedSettings, &error, &file) ||
        document.RootElement() == nullptr) {
        const std::string text = "Ошибка при загрузке env_vars.xml " + XmlLoadFailure(document, error);
        QOR_LOG_ROOT(LOG_ERR, text);
        if (failure != nullptr) *failure = text;
        return false;
    }
    if (IsHeard(log4cplus::Logger::getRoot(), LOG_INF))
        QOR_LOG_ROOT(LOG_INF, "Содержимое env_vars.xml\n" + ShownSettings(*document.RootElement()) + "\n");
    WarnReadablePasswords(path, *document.RootElement(), file);
    {
        std::lock_guard<std::mutex> lock(g_loadedMutex);
        g_loadedPath = path;
    }
    for (const TiXmlAttribute* a = document.RootElement()->FirstAttribute(); a != nullptr; a = a->Next())
        vars.emplace_back(a->Name(), a->Value());
    return true;
}

void CEnvVarsFile::WarnUnknownVariables(const Variables& vars, const char* defaultText,
                                        const std::vector<std::string>& used) const
{
    CXmlDocument defaults;
    defaults.Parse(defaultText);
    std::vector<std::string> known = used;
    if (const TiXmlElement* root = defaults.RootElement())
        for (const TiXmlAttribute* a = root->FirstAttribute(); a != nullptr; a = a->Next()) known.push_back(a->Name());
    for (const auto& var : vars) {
        if (std::find(known.begin(), known.end(), var.first) != known.end()) continue;
        QOR_LOG_ROOT(LOG_WAR, "Настройки " + PrintableName(path) + ": неизвестный атрибут " + PrintableName(var.first) +
                                  "=\"" + ShownSettingValue(var.first, var.second) +
                                  "\" не используется (ближайший известный: " +
                                  PrintableName(NearestName(var.first, known)) + ")");
    }
}

}  // namespace ulmarsh
