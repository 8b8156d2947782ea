#include "sys_object.h"

#include "common/log_heard.h"
#include "common/printable_name.h"
#include "env_vars_file.h"
#include "factory_interface.h"
#include "log_levels.h"
#include "log_message.h"
#include "placeholders.h"
#include "root_log.h"

#include <boost/lexical_cast.hpp>
#include <log4cplus/logger.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace ulmarsh {

namespace {

const char* const kEmpty = "";

// Lengths first: most identifiers share their namespace's prefix.
bool Names(const char* name, size_t nameLength, const char* interfaceId, size_t length)
{
    return nameLength == length && (name == interfaceId || std::memcmp(name, interfaceId, length) == 0);
}

bool IsNodeId(const char* interfaceId, size_t length)
{
    static constexpr size_t kLength = std::char_traits<char>::length(ISysObject::IID);
    return Names(ISysObject::IID, kLength, interfaceId, length);
}

void LogLifeLine(const char* what, const std::string& configName, unsigned long long id)
{
    // Nodes come and go by the dozen per operation: while no logger hears
    // DBG the root logger is not even fetched. Where nobody hears anything,
    // the line goes the whole way until log4cplus's one warning is out.
    const int lowest = log_heard::LowestHeard();
    if (LOG_DBG < lowest && (lowest != log_heard::kNobody || log_heard::Warned())) return;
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

// Where the attribute name of the text raw is set, for a line about its
// value: the environment file's variable when raw is a placeholder alone
// ("{ConnectTimeout}"), else the configuration's attribute.
std::string SettingOf(const char* name, const char* raw)
{
    const std::string text = raw != nullptr ? raw : "";
    if (text.size() > 2 && text.front() == '{' && text.back() == '}' && text.find('{', 1) == std::string::npos) {
        const std::string variable = text.substr(1, text.find_first_of(":}") - 1);
        return "Настройки " + PrintableName(CEnvVarsFile::LoadedPath()) + ": " + PrintableName(variable);
    }
    return "Настройки конфигурации: " + PrintableName(name != nullptr ? name : "");
}

}  // namespace

CSysObject::CSysObject(const char* name, const char* classId, ISysObject* parent, IFactory* factory,
                       const unsigned long long* id)
    : classId(classId != nullptr ? classId : ""),
      configName(name != nullptr ? name : ""),
      name(configName),
      parent(parent),
      refCount(1),
      configElement("config"),
      cursor(nullptr),
      factory(factory),
      id(id != nullptr ? *id : 0)
{
    // Room for the parts of a request or response, registered one by one.
    interfaces.reserve(kPartsReserved);
    LogLifeLine("Создан объект", configName, this->id);
}

CSysObject::~CSysObject()
{
    LogLifeLine("Удален объект", configName, id);
}

void CSysObject::SetConfigElement(const TiXmlElement* element)
{
    configElement = element != nullptr ? *element : TiXmlElement("config");
    cursor = &configElement;
    ++configGeneration;
}

Interface* CSysObject::QueryInterface(const char* id)
{
    if (id == nullptr) return nullptr;
    const size_t length = std::strlen(id);
    // Every part asks for its node as it is built: answered without a
    // search unless a part took the node's own identifier.
    const bool nodeId = IsNodeId(id, length);
    if (!nodeId || partHoldsNodeId) {
        auto it = FindPart(id, length);
        if (it != interfaces.end()) return it->part->GetInterface();
    }
    if (nodeId) {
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
    const std::string_view key = name != nullptr ? name : "";
    auto it = attributeCache.find(key);
    if (it == attributeCache.end()) it = attributeCache.emplace(key, std::string()).first;
    std::string& cached = it->second;
    if (raw == nullptr) {
        cached = defaultValue != nullptr ? defaultValue : "";
    } else if (std::strchr(raw, '{') == nullptr) {
        // Settings are read by the dozen per operation; most hold no
        // placeholder.
        cached = raw;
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
    try {
        return boost::lexical_cast<T>(text, std::strlen(text));
    } catch (const std::exception&) {
        const std::string line =
            SettingOf(name, cursor != nullptr && name != nullptr ? cursor->Attribute(name) : nullptr) + "=\"" +
            PrintableName(text) + "\" не число, используется " + DefaultText(defaultValue);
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
    if (cursor == nullptr) cursor = &configElement;
}

bool CSysObject::EnterConfigChild(const char* tag)
{
    if (cursor == nullptr) return false;
    if (tag == nullptr) {
        if (AtTop()) return false;
        MoveUp();
        return true;
    }
    TiXmlElement* child = cursor->FirstChildElement(tag);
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
    TiXmlElement* next = cursor->NextSiblingElement(tag);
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

std::vector<CSysObject::Part>::iterator CSysObject::FindPart(const char* interfaceId, size_t length)
{
    return std::find_if(interfaces.begin(), interfaces.end(), [interfaceId, length](const Part& entry) {
        return Names(entry.name, entry.length, interfaceId, length);
    });
}

void CSysObject::RegisterInterface(IInterfaceImpl* part)
{
    if (part == nullptr) return;
    const char* name = part->GetInterfaceName();
    const size_t length = std::strlen(name);
    auto it = FindPart(name, length);
    if (it != interfaces.end())
        *it = {name, length, part};
    else
        interfaces.push_back({name, length, part});
    if (IsNodeId(name, length)) partHoldsNodeId = true;
}

// Whichever part holds the identifier now loses it, as a map keyed by the
// identifier would. Identifiers are held once each, so the search may start
// at the end, where the parts of a dying object are found: they go in the
// reverse order of their registration.
void CSysObject::UnregisterInterface(IInterfaceImpl* part)
{
    if (part == nullptr) return;
    const char* name = part->GetInterfaceName();
    const size_t length = std::strlen(name);
    for (auto it = interfaces.rbegin(); it != interfaces.rend(); ++it) {
        if (Names(it->name, it->length, name, length)) {
            interfaces.erase(std::next(it).base());
            if (IsNodeId(name, length)) partHoldsNodeId = false;
            return;
        }
    }
}

}  // namespace ulmarsh
