#include "factory.h"

#include "_log_client.h"
#include "builtin_classes.h"
#include "module.h"
#include "sys_object.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace ulmarsh {

IFactory* CFactory::Build(const TiXmlElement* config, const std::string& moduleDirectory)
{
    const unsigned long long rootId = 0;
    CSysObject* root = new CSysObject("Factory", "", nullptr, nullptr, &rootId);
    root->SetConfigElement(config);
    // The root node has no factory yet, so the factory does not enter its
    // own object registry.
    CFactory* factory = new CFactory(root);
    root->Release();
    root->SetFactory(factory);
    factory->SetModuleDirectory(moduleDirectory);
    return static_cast<IFactory*>(factory->QueryInterface(IFactory::IID));
}

CFactory::CFactory(CSysObject* node) : CObject(node), CLogClient(this), rootNode(node) {}

CFactory::~CFactory()
{
    // Shared objects may call back into the factory while they go: they must
    // go while its lock and registries still exist.
    ReleaseSharedObjects();
}

namespace {

// Whether id, of length length, is I's identifier: the lengths tell the
// factory's four apart before any text is compared.
template <class I>
bool Is(const char* id, size_t length)
{
    static constexpr size_t kLength = std::char_traits<char>::length(I::IID);
    return length == kLength && std::memcmp(id, I::IID, kLength) == 0;
}

}  // namespace

// No lock: the answers are the factory's own parts, and its count is atomic.
// Every object made asks it for its object manager, and again as it goes.
Interface* CFactory::QueryInterface(const char* id)
{
    Interface* part = nullptr;
    if (id == nullptr) return nullptr;
    const size_t length = std::strlen(id);
    if (Is<IObjectMgr>(id, length))
        part = static_cast<IObjectMgr*>(this);
    else if (Is<IFactory>(id, length))
        part = static_cast<IFactory*>(this);
    else if (Is<IThreadMgr>(id, length))
        part = static_cast<IThreadMgr*>(this);
    else if (Is<IModuleLoader>(id, length))
        part = static_cast<IModuleLoader*>(this);
    else
        return CObject::QueryInterface(id);
    CObject::AddRef();
    return part;
}

const char* CFactory::GetErrorText(int code)
{
    switch (code) {
        case kErrObjectNotFound:
            return "Объект не найден";
        case kErrLogInit:
            return "Ошибка при инициализации системы журналирования";
        case kErrConfigVersion:
            return "Неверная версия конфигурации";
        case kErrClassNotFound:
            return "Класс не найден";
        case kErrClassRegistered:
            return "Метод Init уже был вызван";
        default:
            return nullptr;
    }
}

int CFactory::RegisterClass(const char* typeId, Creator creator)
{
    Hold guard(*this);
    const std::string id = TextOrEmpty(typeId);
    QOR_LOG_DBG("Регистрация класса %s", id.c_str());
    if (!classes.emplace(id, creator).second) {
        QOR_LOG(LOG_ASSERT, "Тип %s уже был зарегистрирован ", id.c_str());
        return kErrClassRegistered;
    }
    ++classesGeneration;
    if (moduleClasses != nullptr) moduleClasses->push_back(id);
    return 0;
}

int CFactory::UnregisterClass(const char* typeId)
{
    Hold guard(*this);
    const std::string id = TextOrEmpty(typeId);
    QOR_LOG_DBG("Дерегистрация класса %s", id.c_str());
    if (classes.erase(id) == 0) {
        QOR_LOG(LOG_ASSERT, "Тип %s неизвестен", id.c_str());
        return kErrClassNotFound;
    }
    ++classesGeneration;
    return 0;
}

Creator CFactory::OverrideClass(const char* typeId, Creator creator)
{
    Hold guard(*this);
    const std::string id = TextOrEmpty(typeId);
    QOR_LOG_DBG("Переопределение класса %s", id.c_str());
    auto it = classes.find(id);
    if (it == classes.end()) return nullptr;
    Creator previous = it->second;
    it->second = creator;
    ++classesGeneration;
    return previous;
}

Creator CFactory::FindCreator(const std::string& typeId)
{
    auto it = classes.find(typeId);
    return it != classes.end() ? it->second : nullptr;
}

int CFactory::Init()
{
    Hold guard(*this);
    for (std::size_t i = 0; i < kBuiltinClassCount; ++i) {
        const int result = RegisterClass(kBuiltinClasses[i].typeId, kBuiltinClasses[i].creator);
        if (result < 0) return result;
    }
    if (CLogClient::Init(this) != 0) return kErrLogInit;
    if (std::strcmp(rootNode->GetAttribute("version", ""), "2.0") != 0) return kErrConfigVersion;
    QOR_LOG_INF("Инициализация ulmarsh.dll версия %d.%d.%d дата сборки %s", thisModuleVersion.major,
                thisModuleVersion.minor, thisModuleVersion.build, thisModuleVersion.buildDate);
    LoadComponents();
    const ThreadId self = pthread_self();
    QOR_LOG_ASSERT(RegisterThread(self) == 0, "Ошибка при регистрации потока %llu",
                   static_cast<unsigned long long>(self));
    LogEnvironment();
    return 0;
}

int CFactory::Shutdown()
{
    ReleaseSharedObjects();
    Hold guard(*this);
    const ThreadId self = pthread_self();
    if (UnregisterThread(self) != 0)
        QOR_LOG_WAR("Ошибка при дерегистрации потока %llu", static_cast<unsigned long long>(self));
    ReportLiveObjects();
    UnloadComponents();
    MarkNotAttached();
    for (std::size_t i = kBuiltinClassCount; i-- > 0;) UnregisterClass(kBuiltinClasses[i].typeId);
    return 0;
}

void CFactory::ReleaseSharedObjects()
{
    // Moved out first: releasing one may create or release others.
    std::map<std::string, SI<Interface>> released;
    {
        Hold guard(*this);
        released.swap(sharedObjects);
    }
    // Released without the factory's lock: an object's OnDestroy may take a
    // lock of its own under which its module calls the factory (the cheque
    // builder's registry), so holding ours here could deadlock with it.
    released.clear();
}

void CFactory::ReportLiveObjects()
{
    // The factory is not in its own registry: any entry is a leak.
    const size_t live = objects.size() - goneObjects;
    if (live == 0) return;
    QOR_LOG(LOG_ASSERT, "Обнаружены неудаленные объекты (%d)", static_cast<int>(live));
    for (const auto& entry : objects) {
        if (entry.second == nullptr) continue;
        const char* name = entry.second->GetConfigName();
        QOR_LOG_WAR("Неудаленный объект %s (ID: %llX) ", TextOrEmpty(name),
                    static_cast<unsigned long long>(entry.first));
    }
}

}  // namespace ulmarsh
