// The two ways to the kit.
#pragma once

#include <memory>

#include "application.h"
#include "qor_object.h"

// Linqor: a CLinqorObject; any other value: a CEmbeddedQorObject. What the
// constructor throws passes on.
std::shared_ptr<IQorObject> CreateQorObject(IQorObject::InterfaceType type);

// Takes a reference on application and creates its "QOR" as
// "loyalty::IKestrin(1.11)": that interface with the factory's reference, or
// NULL with the application reference given back and *failure (when given)
// saying why: the failed boot's code and its line (BootFailure), or the
// failed creation's line.
ulmarsh::Interface* CreateEmbeddedCore(ulmarsh::CWYRApplication& application, std::string* failure = nullptr);
