#include "single_run.h"

#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <vector>

#include "common/dynamic_library.h"
#include "common/foreign_entry.h"
#include "common/nearest_name.h"
#include "common/printable_name.h"
#include "common/repair_command.h"
#include "common/result_codes.h"
#include "common/secret_setting.h"
#include "common/system_text.h"
#include "common/type_conv.h"
#include "common/user_name.h"
#include "common/xml_document.h"
#include "common/xml_file.h"
#include "version_info.h"
#include "console.h"
#include "create_qor_object.h"
#include "globals.h"
#include "linqor_object.h"
#include "qor_paths.h"

namespace {

const char* const kProgramName = "tessik";

// One setting of the configuration file's Init element and the kit operation
// it goes to: a text, or a decimal number. The partner's is handed over as
// text and read by the kit as a number of 64 bits.
struct CSetting
{
    const char* attribute;
    void (IQorObject::*text)(const char*);
    void (IQorObject::*number)(int);
    bool textNumber = false;
};

constexpr CSetting kSettings[] = {
    {"Terminal", &IQorObject::SetTerminal, nullptr},
    {"Location", &IQorObject::SetLocation, nullptr},
    {"PartnerID", &IQorObject::SetPartnerID, nullptr, true},
    {"KeyFilePath", &IQorObject::SetKeyFilePath, nullptr},
    {"CertFilePath", &IQorObject::SetCertFilePath, nullptr},
    {"KeyPassword", &IQorObject::SetKeyPassword, nullptr},
    {"ConnectionString", &IQorObject::SetConnectionString, nullptr},
    {"ProxyHost", &IQorObject::SetProxyHost, nullptr},
    {"ProxyPort", nullptr, &IQorObject::SetProxyPort},
    {"ProxyUserId", &IQorObject::SetProxyUserId, nullptr},
    {"ProxyUserPass", &IQorObject::SetProxyUserPassword, nullptr},
};

constexpr bool KnownToTheRuleOfSecrets()
{
    for (const CSetting& setting : kSettings)
        if (!IsKnownSetting(setting.attribute)) return false;
    return true;
}
static_assert(KnownToTheRuleOfSecrets(), "the rule of secrets knows every setting of the tool");

// An attribute's value as a line shows it (ShownSettingValue).
std::string Shown(const TiXmlAttribute& attribute)
{
    return ShownSettingValue(attribute.Name(), attribute.Value());
}

// A line for each attribute of the Init element that is no setting, with
// the setting its name is nearest to, and for each number that does not
// read whole, with the number taken: a typo is otherwise never seen.
void WarnMistypedSettings(const TiXmlElement& init, const std::string& path)
{
    std::vector<std::string> known;
    for (const CSetting& setting : kSettings) known.push_back(setting.attribute);
    for (const TiXmlAttribute* a = init.FirstAttribute(); a != nullptr; a = a->Next()) {
        const auto setting = std::find_if(std::begin(kSettings), std::end(kSettings),
                                          [&](const CSetting& s) { return std::strcmp(s.attribute, a->Name()) == 0; });
        const std::string prefix = "Warning: " + RepairWord(path) + ": ";
        if (setting == std::end(kSettings)) {
            PrintLine(prefix + "unknown attribute " + PrintableName(a->Name()) + "=\"" + Shown(*a) +
                      "\" is not used (the nearest known one: " + NearestName(a->Name(), known) + ")");
        } else if ((setting->number != nullptr || setting->textNumber) && !IsDecimalNumber(a->Value())) {
            const long long used = setting->textNumber ? StringToInt64(a->Value()) : StringToInt(a->Value());
            PrintLine(prefix + setting->attribute + "=\"" + Shown(*a) + "\" is not a number, " + std::to_string(used) +
                      " is used");
        }
    }
}

// A line for each password of the Init element when group or others may
// read the file: the tool's settings are its user's alone. The setting is
// named, never its value.
void WarnReadablePasswords(const TiXmlElement& init, const std::string& path, const struct stat& file)
{
    if ((file.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(file.st_mode & 07777));
    const std::string word = ShellWord(path);
    const std::string command = word.empty() ? "" : CommandOnPath("chmod 600 " + word, path, file.st_uid);
    const std::string advice = word.empty() ? kNoWordForName : command.empty() ? kNoCommandOffRootsWay : command;
    for (const TiXmlAttribute* a = init.FirstAttribute(); a != nullptr; a = a->Next()) {
        if (!MayBePassword(a->Name()) || *a->Value() == '\0') continue;
        PrintLine("Warning: " + RepairWord(path) + ": the password " + PrintableName(a->Name()) +
                  " is in a file group or others may read (mode " + mode + "): " + advice);
    }
}

// The module report of the installation directory.
void PrintModuleReport(const std::string& directory)
{
    CVersionTool tool(directory.c_str());
    std::vector<CModuleVersion> report;
    tool.GetVersionReport(report, false);
    PrintLine("Client Files: ");
    for (const CModuleVersion& module : report)
        PrintLine(PrintableName(module.name) + "\t" + std::to_string(module.major) + "." +
                  std::to_string(module.minor) + "." + std::to_string(module.build));
    PrintLine("");
}

// The line of a step that failed with code: "STEP: FAILED (" and the text of
// code ")", then, when the kit has one, ": " and the detail of that failure,
// last, as the kit gave it: a command it ends in is the line's end.
std::string FailedLine(const std::string& step, IQorObject& qor, int code)
{
    const std::string detail = qor.GetLastErrorText(code);
    return step + ": FAILED (" + qor.GetErrorText(code) + ")" + (detail.empty() ? "" : ": " + detail);
}

// What to do when the terminal's directory is another register user's
// (root's tool after the terminal was handed over, say); what else refuses
// it, its line gives the repair of.
void PrintProfileDirectoryHint(const std::string& configuration)
{
    PrintLine(
        "A terminal's directory is its user's alone: check this terminal as the user whose it is (qor-repair --as USER "
        "tessik), or name a terminal of this user's own in " +
        RepairWord(configuration) + "; tessik -logs needs no terminal");
}

void RunKit(IQorObject::InterfaceType type)
{
    std::shared_ptr<IQorObject> qor;
    try {
        qor = CreateQorObject(type);
    } catch (const std::exception& error) {
        PrintLine(std::string("Creating QOR: FAILED: ") + error.what());
        return;
    }
    const std::string failure = qor->CreationFailure();
    if (!failure.empty()) {
        PrintLine("Creating QOR: FAILED: " + failure);
        return;
    }
    PrintLine("Creating QOR: OK");
    PrintLine("QOR version: " + FormatVersion(qor->GetVersion()));
    // Where liblinqor.so.1 lies, else where the tool itself lies.
    const std::string directory = GetModuleDirectory(CLinqorObject::kLibrary, "CreateQorEx");
    PrintLine("qor installed in:" + PrintableName(directory));
    if (bVerbose) PrintModuleReport(directory);

    std::string configuration;
    if (ApplyConfiguration(*qor, &configuration) < 0) return;
    int result = qor->Init();
    if (result < 0) {
        PrintLine(FailedLine("QOR Initialization", *qor, result));
        if (result == loyalty::kErrProfileDirectory &&
            qor->GetLastErrorText(result).find(kAnotherUsersTerminal) != std::string::npos)
            PrintProfileDirectoryHint(configuration);
        return;
    }
    PrintLine("QOR Initialization: OK");
    result = qor->Echo();
    if (result < 0) {
        PrintLine(FailedLine("Echo", *qor, result));
        return;
    }
    PrintLine("Echo: OK");
    qor->Finalize();
}

}  // namespace

void SingleRun(IQorObject::InterfaceType type)
{
    try {
        RunKit(type);
    } catch (const std::exception& error) {
        PrintLine(error.what());
    }
}

std::string FormatVersion(const std::string& text)
{
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return text;
    }
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '.')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    if (pieces.size() <= 3) return text;
    const long long fourth = StringToInt64(pieces[3]);
    char formatted[128];
    std::snprintf(formatted, sizeof formatted, "%d.%d.%d.%04lld-%04lld", StringToInt(pieces[0]), StringToInt(pieces[1]),
                  StringToInt(pieces[2]), fourth / 10000, fourth % 10000);
    return formatted;
}

std::string ConfigurationPath(const std::string& user)
{
    std::string name = kProgramName;
    name = name.substr(0, name.rfind('.'));
    if (!user.empty()) name += "." + user;
    return std::string(QOR_SYSCONFDIR) + "/qor/" + name + ".xml";
}

int ApplyConfiguration(IQorObject& qor, std::string* read)
{
    std::string path = ConfigurationPath(EffectiveUserName());
    CXmlDocument document;
    int error = 0;
    struct stat file;
    // A user's own is root's or that user's; the one every user falls back
    // on is root's alone.
    bool loaded = LoadJudgedXmlFile(document, path, EntryName::UserSettings, &error, &file);
    // Each file looked at, with why it did not load: a refusal's command
    // ends the line.
    std::string failures;
    const auto failed = [&] { return RepairWord(path) + ": " + XmlLoadFailure(document, error); };
    if (!loaded && error == ENOENT && path != ConfigurationPath()) {
        failures = failed() + "; ";
        path = ConfigurationPath();
        loaded = LoadJudgedXmlFile(document, path, EntryName::SharedSettings, &error, &file);
    }
    if (read != nullptr) *read = path;
    if (!loaded) {
        PrintLine("Error on loading configuration file " + failures + failed());
        return -1;
    }
    const TiXmlElement* root = document.FirstChildElement("QOR");
    if (root == nullptr) {
        PrintLine("Warning: QOR element not found");
        return 0;
    }
    const TiXmlElement* init = root->FirstChildElement("Init");
    if (init == nullptr) {
        PrintLine("Warning: Init element not found");
        return 0;
    }
    for (const CSetting& setting : kSettings) {
        const char* value = init->Attribute(setting.attribute);
        if (value == nullptr)
            PrintLine(std::string("Warning: ") + setting.attribute + " attribute not found");
        else if (setting.text != nullptr)
            (qor.*setting.text)(value);
        else
            (qor.*setting.number)(StringToInt(value));
    }
    WarnMistypedSettings(*init, path);
    WarnReadablePasswords(*init, path, file);
    return 0;
}
