#pragma once
// The profile's environment file env_vars.xml: created from the host's
// default text, brought up to date when the default's Version differs, and
// read for the factory's environment variables.
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;

namespace ulmarsh {

class CEnvVarsFile
{
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // The file of a profile: QOR_SYSCONFDIR "/" profileName "/env_vars.xml".
    explicit CEnvVarsFile(const std::string& profileName);

    const std::string& GetPath() const { return path; }

    // Creates the file from defaultText when it is missing, or merges the
    // default into it when the two Version attributes differ (the file's own
    // values win). Every failure is logged at ERR through the root logger and
    // gives false: an unparsable default or file, a file that cannot be
    // written. The file is replaced atomically, so a failed write leaves the
    // previous content in place. *failure (when given) is the text logged,
    // which says what could not be done to the file and why (the system's
    // reason, or the parser's with its line and column); empty on success.
    bool Prepare(const char* defaultText, std::string* failure = nullptr) const;

    // The path of the file ReadVariables last loaded in the process (empty
    // before), for the lines about its values read later.
    static std::string LoadedPath();

    // Loads the file and returns the root element's attributes in document
    // order. Logs the settings (the root element with its attributes, their
    // values by ShownSettingValue: never the rest of the file's text), and a
    // WAR line for each password it holds (a name MayBePassword takes) when
    // group or others may read the file: every register user's kit reads it,
    // so each program sets its own password.
    // false (logged at ERR, *failure the line when given) when the file
    // does not load (LoadJudgedXmlFile: refused by the door, or a second
    // top-level element); vars is then empty.
    bool ReadVariables(Variables& vars, std::string* failure = nullptr) const;

    // A WAR line for each of vars whose name is neither an attribute of the
    // default text's root nor among used (the names the configuration refers
    // to): "Настройки <path>: неизвестный атрибут <name>="<value>" не
    // используется (ближайший известный: <name>)", the value as
    // ShownSettingValue shows it (a name the kit does not know masked). Read
    // once, when the file is loaded: a mistyped name otherwise leaves its
    // setting at its default without a word.
    void WarnUnknownVariables(const Variables& vars, const char* defaultText,
                              const std::vector<std::string>& used) const;

    // Writes the document through a temporary file in the same directory,
    // flushed to disk and renamed over the path. The new file keeps the old
    // one's owner and group where the writer may give them, and its mode;
    // a new file gets the writer's owner and mode 0640. When the directory
    // refuses the temporary file but the file itself is writable, the file
    // is rewritten in place, synced and read back (logged at WAR). Throws
    // std::runtime_error "Ошибка при сохранении файла <path>: <reason>" on
    // failure.
    void Write(const TiXmlDocument& document) const;

private:
    void Create(const char* defaultText) const;
    void Update(const char* defaultText) const;

    std::string path;
};

}  // namespace ulmarsh
