#include "create_qor_object.h"

#include "embedded_qor_object.h"
#include "kestrin_interface.h"
#include "linqor_object.h"

std::shared_ptr<IQorObject> CreateQorObject(IQorObject::InterfaceType type)
{
    if (type == IQorObject::Linqor) return std::make_shared<CLinqorObject>();
    return std::make_shared<CEmbeddedQorObject>();
}

ulmarsh::Interface* CreateEmbeddedCore(ulmarsh::CWYRApplication& application)
{
    application.AddRef();
    ulmarsh::Interface* core = application.CreateObject("QOR", loyalty::IKestrin::IID);
    if (core == nullptr) application.Release();
    return core;
}
