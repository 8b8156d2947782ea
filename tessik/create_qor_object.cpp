/*
 * Makes the kit object of the chosen type, and creates the core for the embedded one. A core from
 * CreateEmbeddedCore comes paired with a reference on the application, and whoever receives the
 * core owes both back. CEmbeddedQorObject pays them together in its destructor through
 * ReleaseObject.
 */
#include "create_qor_object.h"

#include "embedded_qor_object.h"
#include "kestrin_interface.h"
#include "linqor_object.h"

std::shared_ptr<IQorObject> CreateQorObject(IQorObject::InterfaceType type)
{
    if (type == IQorObject::Linqor) return std::make_shared<CLinqorObject>();
    return std::make_shared<CEmbeddedQorObject>();
}

ulmarsh::Interface* CreateEmbeddedCore(ulmarsh::CWYRApplication& application, std::string* failure)
{
    // Taken before the creation, so that the framework is held while the object is made and for as
    // long as the core lives.
    application.AddRef();
    ulmarsh::Interface* core = application.CreateObject("QOR", loyalty::IKestrin::IID);
    // No Release on this path: the application reference stays out with the core. Giving it back
    // here would leave the core without the framework reference it relies on.
    if (core != nullptr) return core;
    // Read under the reference: no other boot can run until it is given back.
    if (failure != nullptr)
        *failure = application.IsInitialized()
                       ? "Ошибка при создании объекта QOR"
                       : std::to_string(application.BootResult()) + " " + application.BootFailure();
    application.Release();
    return nullptr;
}
