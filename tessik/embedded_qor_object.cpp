/*
 * Ties one core to one reference on the global app, both taken in the constructor and given back
 * in the destructor.
 */
#include "embedded_qor_object.h"

#include "create_qor_object.h"
#include "globals.h"

CEmbeddedQorObject::CEmbeddedQorObject()
{
    // The cast holds because the creation asks for IKestrin::IID. Attach takes over the factory's
    // reference, so none is added.
    m_core.Attach(static_cast<loyalty::IKestrin*>(CreateEmbeddedCore(app, &m_creationFailure)));
}

CEmbeddedQorObject::~CEmbeddedQorObject()
{
    // Detach empties m_core first; otherwise the base class's destructor would release the core a
    // second time.
    app.ReleaseObject(m_core.Detach());
}
