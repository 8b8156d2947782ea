// CEmbeddedQorObject: the core created by the tool's own application object.
#pragma once

#include "core_qor_object.h"

class CEmbeddedQorObject : public CCoreQorObject
{
public:
    // Takes a reference on `app` and creates "QOR". A framework that does not
    // boot or a core that is not created leaves the object empty (its
    // operations then throw -401, and CreationFailure says why) and the
    // reference given back.
    CEmbeddedQorObject();
    // Releases the core and the application reference that came with it.
    ~CEmbeddedQorObject() override;
};
