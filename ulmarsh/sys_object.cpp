#include "sys_object.h"

#include "common/log_heard.h"
#include "common/printable_name.h"
#include "common/secret_setting.h"
#include "env_vars_file.h"
#include "factory_interface.h"
#include "log_client.h"
#include "log_levels.h"
#include "log_message.h"
#include "placeholders.h"
#include "root_log.h"

#include <boost/lexical_cast.hpp>
#include <log4cplus/logger.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

namespace ulmarsh {

namespace {

const char* const kEmpty = "";

bool Names(const char* name, uint64_t nameKey, const char* interfaceId, uint64_t key)
{
    return nameKey == key &&
           (name == interfaceId || std::memcmp(name, interfaceId, static_cast<size_t>(key >> 32)) == 0);
}

bool IsNodeId(const char* interfaceId, uint64_t key)
{
    static const uint64_t kKey = NameKey(ISysObject::IID, std::strlen(ISysObject::IID));
    return Names(ISysObject::IID, kKey, interfaceId, key);
}

void LogLifeLine(const char* what, const std::string& configName, unsigned long long id)
{
    // Nodes come and go by the dozen per operation: while no logger hears
    // DBG the root logger is not even fetched. Where nobody hears anything,
    // the line goes the whole way until log4cplus's one warning is out.
    if (!MayBeHeard(LOG_DBG)) return;
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    if (root.isEnabledFor(LOG_DBG))
        CLogMessage(root, LOG_DBG, __FILE__, __LINE__).Write("%s :%s id: %llu", what, configName.c_str(), id);
}

// Whole numbers as a stream writes them, without making one: settings are
// read by the dozen per operation.
std::string DefaultText(int value)
{
    return std::to_string(value);
}

std::string DefaultText(long long value)
{
    return std::to_string(value);
}

std::string DefaultText(double value)
{
    std::ostringstream text;
    text.precision(16);
    text << value;
    return text.str();
}

// A whole number written plainly (an optional sign, then digits only) that
// fits T: read without a stream. Anything else is left to lexical_cast,
// which reads these the same way.
template <class T>
bool ReadWhole(const char* text, T& number)
{
    if constexpr (std::is_integral_v<T>) {
        const char* begin = *text == '+' ? text + 1 : text;
        const char* digits = *begin == '-' && begin == text ? begin + 1 : begin;
        if (*digits < '0' || *digits > '9') return false;
        const char* end = digits + std::strlen(digits);
        const auto [at, error] = std::from_chars(begin, end, number);
        return error == std::errc() && at == end;
    } else {
        static_cast<void>(text);
        static_cast<void>(number);
        return false;
    }
}

// The variable whose value the text raw is when it is a placeholder alone
// ("{ConnectTimeout}", "{ConnectTimeout:30}"); empty otherwise.
std::string LoneVariable(const char* raw)
{
    const std::string text = raw != nullptr ? raw : "";
    if (text.size() > 2 && text.front() == '{' && text.back() == '}' && text.find('{', 1) == std::string::npos)
        return text.substr(1, text.find_first_of(":}") - 1);
    return "";
}

// Where the attribute name of the text raw is set, for a line about its
// value: the environment file's variable when raw is a placeholder alone,
// else the configuration's attribute.
std::string SettingOf(const char* name, const char* raw)
{
    const std::string variable = LoneVariable(raw);
    if (!variable.empty())
        return "Настройки " + PrintableName(CEnvVarsFile::LoadedPath()) + ": " + PrintableName(variable);
    return "Настройки конфигурации: " + PrintableName(name != nullptr ? name : "");
}

// The value text of the attribute name, whose configured text is raw, as a
// line shows it: shown only when every setting it comes from is one the rule
// of secrets lets a line show (IsSecretSetting), the setting the line names
// and each variable the text takes a value from.
std::string ShownValue(const char* name, const char* raw, const char* text)
{
    bool secret = LoneVariable(raw).empty() && IsSecretSetting(name != nullptr ? name : "");
    SubstitutePlaceholders(raw != nullptr ? raw : "", [&secret](const std::string& variable, const std::string&) {
        secret = secret || IsSecretSetting(variable);
        return std::string();
    });
    return secret ? kMaskedSettingValue : PrintableName(text);
}

}  // namespace

CNodeConfig::CNodeConfig(const char* name, const char* classId, const TiXmlElement* element)
    : name(name != nullptr ? name : ""),
      classId(classId != nullptr ? classId : ""),
      element(element != nullptr ? new TiXmlElement(*element) : nullptr)
{
}

CSysObject::CSysObject(const char* name, const char* classId, ISysObject* parent, IFactory* factory,
                       const unsigned long long* id)
    : CSysObject(std::make_shared<const CNodeConfig>(name, classId, nullptr), parent, factory, id)
{
}

CSysObject::CSysObject(std::shared_ptr<const CNodeConfig> config, ISysObject* parent, IFactory* factory,
                       const unsigned long long* id)
    : refCount(1),
      config(std::move(config)),
      cursor(this->config->element.get()),
      factory(factory),
      id(id != nullptr ? *id : 0)
{
    // The parent is a node already: held without asking it for one.
    if (parent != nullptr) {
        parent->AddRef();
        this->parent.Attach(parent);
    }
    LogLifeLine("Создан объект", this->config->name, this->id);
}

CSysObject::~CSysObject()
{
    LogLifeLine("Удален объект", config->name, id);
}

void CSysObject::SetConfigElement(const TiXmlElement* element)
{
    const TiXmlElement empty("config");
    config = std::make_shared<const CNodeConfig>(config->name.c_str(), config->classId.c_str(),
                                                 element != nullptr ? element : &empty);
    cursor = config->element.get();
    ++configGeneration;
}

// Every query searches here: inlined where it is asked.
inline CSysObject::Part* CSysObject::FindPart(const char* interfaceId, uint64_t key)
{
    for (Part& entry : parts) {
        if (Names(entry.name, entry.key, interfaceId, key)) return &entry;
    }
    return nullptr;
}

Interface* CSysObject::QueryInterface(const char* id)
{
    if (id == nullptr) return nullptr;
    const uint64_t key = NameKey(id, std::strlen(id));
    // A part registered under the node's own identifier answers for it.
    if ((keyBits & KeyBit(key)) != 0) {
        if (Part* found = FindPart(id, key)) return found->part->GetInterface();
    }
    if (IsNodeId(id, key)) {
        AddRef();
        return this;
    }
    return nullptr;
}

int CSysObject::AddRef()
{
    return ++refCount;
}

int CSysObject::Release()
{
    const int count = --refCount;
    if (count == 0) delete this;
    return count;
}

void CSysObject::SetEnvVar(const char* name, const char* value)
{
    if (name == nullptr) return;
    if (value != nullptr)
        envVars[name] = value;
    else
        envVars.erase(name);
}

const char* CSysObject::GetEnvVar(const char* name, const char* defaultValue, int scope)
{
    if (name != nullptr && (scope & 1) != 0) {
        auto it = envVars.find(name);
        if (it != envVars.end()) return it->second.c_str();
    }
    if ((scope & 2) != 0 && parent.Get() != nullptr) return parent->GetEnvVar(name, defaultValue, 3);
    return defaultValue;
}

int CSysObject::GetEnvVarCount(int scope)
{
    int count = (scope & 1) != 0 ? static_cast<int>(envVars.size()) : 0;
    if ((scope & 2) != 0 && parent.Get() != nullptr) count += parent->GetEnvVarCount(scope);
    return count;
}

const char* CSysObject::GetEnvVarName(int index, int scope)
{
    if (index < 0) return kEmpty;
    if ((scope & 1) != 0) {
        if (index < static_cast<int>(envVars.size())) {
            auto it = envVars.begin();
            std::advance(it, index);
            return it->first.c_str();
        }
        index -= static_cast<int>(envVars.size());
    }
    if ((scope & 2) != 0 && parent.Get() != nullptr) return parent->GetEnvVarName(index, scope);
    return kEmpty;
}

Interface* CSysObject::CreateObject(const char* name, const char* interfaceId, IObject* parent)
{
    return factory != nullptr ? factory->CreateObject(name, interfaceId, parent) : nullptr;
}

const char* CSysObject::GetAttribute(const char* name, const char* defaultValue)
{
    const char* raw = cursor != nullptr && name != nullptr ? cursor->Attribute(name) : nullptr;
    // Settings are read by the dozen per operation, and most hold no
    // placeholder: the configuration's own text, which nobody changes and
    // which lives as long as the node's configuration, is the value.
    if (raw != nullptr && std::strchr(raw, '{') == nullptr) return raw;
    const std::string_view key = name != nullptr ? name : "";
    auto it = attributeCache.find(key);
    if (it == attributeCache.end()) it = attributeCache.emplace(key, std::string()).first;
    std::string& cached = it->second;
    if (raw == nullptr) {
        cached = defaultValue != nullptr ? defaultValue : "";
    } else {
        // Looked up through the node's own interface, as every variable read is.
        ISysObject* self = this;
        cached = SubstitutePlaceholders(raw, [self](const std::string& var, const std::string& def) {
            const char* found = self->GetEnvVar(var.c_str(), def.c_str(), 3);
            return std::string(found != nullptr ? found : "");
        });
    }
    return cached.c_str();
}

template <class T>
T CSysObject::GetTypedAttribute(const char* name, T defaultValue)
{
    ISysObject* self = this;
    // An absent or empty value is a setting left unset.
    const char* text = self->GetAttribute(name, "");
    if (text == nullptr || *text == '\0') return defaultValue;
    T number{};
    if (ReadWhole(text, number)) return number;
    try {
        return boost::lexical_cast<T>(text, std::strlen(text));
    } catch (const std::exception&) {
        const char* raw = cursor != nullptr && name != nullptr ? cursor->Attribute(name) : nullptr;
        const std::string line = SettingOf(name, raw) + "=\"" + ShownValue(name, raw, text) +
                                 "\" не число, используется " + DefaultText(defaultValue);
        if (notNumbersSaid.insert(line).second) QOR_LOG_ROOT(LOG_WAR, line);
    }
    return defaultValue;
}

int CSysObject::GetIntAttribute(const char* name, int defaultValue)
{
    return GetTypedAttribute(name, defaultValue);
}

long long CSysObject::GetInt64Attribute(const char* name, long long defaultValue)
{
    return GetTypedAttribute(name, defaultValue);
}

double CSysObject::GetDoubleAttribute(const char* name, double defaultValue)
{
    return GetTypedAttribute(name, defaultValue);
}

void CSysObject::MoveUp()
{
    cursor = cursor->Parent() != nullptr ? cursor->Parent()->ToElement() : nullptr;
    if (cursor == nullptr) cursor = config->element.get();
}

bool CSysObject::EnterConfigChild(const char* tag)
{
    if (cursor == nullptr) return false;
    if (tag == nullptr) {
        if (AtTop()) return false;
        MoveUp();
        return true;
    }
    const TiXmlElement* child = cursor->FirstChildElement(tag);
    if (child == nullptr) return false;
    cursor = child;
    return true;
}

bool CSysObject::NextConfigSibling(const char* tag)
{
    if (cursor == nullptr || AtTop()) return tag == nullptr && cursor != nullptr;
    if (tag == nullptr) {
        MoveUp();
        return true;
    }
    const TiXmlElement* next = cursor->NextSiblingElement(tag);
    if (next == nullptr) {
        MoveUp();
        return false;
    }
    cursor = next;
    return true;
}

void CSysObject::CopyConfigTo(ISysObject* target)
{
    // Only nodes of this framework can take a configuration.
    CSysObject* node = dynamic_cast<CSysObject*>(target);
    if (cursor != nullptr && node != nullptr && node != this) node->SetConfigElement(cursor);
}

void CSysObject::RegisterInterface(IInterfaceImpl* part)
{
    if (part == nullptr) return;
    const char* name = part->GetInterfaceName();
    const uint64_t key = NameKey(name, std::strlen(name));
    const uint64_t bit = KeyBit(key);
    // Nearly always a new identifier, whose clear bit spares the search.
    if ((keyBits & bit) != 0) {
        FilePart({name, key, part});
        return;
    }
    keyBits |= bit;
    parts.push_back({name, key, part});
}

// Apart from RegisterInterface: inlined, the search would cost every
// registration the registers it needs.
__attribute__((noinline)) void CSysObject::FilePart(const Part& entry)
{
    if (Part* found = FindPart(entry.name, entry.key))
        *found = entry;
    else
        parts.push_back(entry);
}

// Whichever part holds the identifier now loses it, as a map keyed by the
// identifier would. The search starts at the end, where the parts of a
// dying object are found: they go in the reverse order of their
// registration.
void CSysObject::UnregisterInterface(IInterfaceImpl* part)
{
    if (part == nullptr) return;
    // The part itself is found without reading its identifier, unless a
    // later part took the identifier over.
    Part* found = nullptr;
    for (Part* entry = parts.end(); entry != parts.begin();) {
        --entry;
        if (entry->part == part) {
            found = entry;
            break;
        }
    }
    if (found == nullptr) {
        const char* name = part->GetInterfaceName();
        found = FindPart(name, NameKey(name, std::strlen(name)));
        if (found == nullptr) return;
    }
    parts.erase(found);
}

}  // namespace ulmarsh
