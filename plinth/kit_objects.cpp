/*
 * Presents parsed forms to scripts as Python objects whose fields are made only when read. Top and
 * Object first fill a dictionary with the field names, each mapped to the "_later" marker, and
 * NewKitObject attaches a read-only view of it and a maker function. When the script reads a
 * marked field, __getattr__ calls the maker, which goes through MakeField to Field; the value
 * replaces the marker in that dictionary, so the next read needs no C++ call. Nested objects come
 * from Object and are equally lazy.
 */
#include "kit_objects.h"

#include <new>
#include <utility>
#include <vector>

// What one object's maker function needs, owned by its capsule. A script may keep an object in a
// global after Build returns, so the form is held by shared_ptr and data stays valid.
struct CKitObjects::CLater
{
    // Needed at teardown too: CChequeScripts destroys m_objects before m_scripts, whose modules
    // may still hold objects.
    std::shared_ptr<CKitObjects> objects;
    std::shared_ptr<const CFormElement> form;
    const CFormElement* data;  // in form
    // The dictionary behind the script's read-only view, so what Field puts here shows up there.
    PyObject* fields;          // owned: where each field goes once made
    bool top;
};

namespace {

// The capsule keeps this pointer, not a copy, and PyCapsule_GetPointer compares the name, so the
// array must outlive every capsule.
const char kLaterName[] = "plinth.Later";

// Dropping fields may free nested objects and so run this again for their capsules; it needs the
// GIL.
void FreeLater(PyObject* capsule)
{
    auto* later = static_cast<CKitObjects::CLater*>(PyCapsule_GetPointer(capsule, kLaterName));
    if (later == nullptr) return;
    Py_XDECREF(later->fields);
    delete later;
}

// Called as make(name) from __getattr__. NULL tells Python that an exception is pending; otherwise
// the caller receives its own reference.
PyObject* MakeField(PyObject* capsule, PyObject* name)
{
    auto* later = static_cast<CKitObjects::CLater*>(PyCapsule_GetPointer(capsule, kLaterName));
    Py_ssize_t size = 0;
    const char* text = later != nullptr ? PyUnicode_AsUTF8AndSize(name, &size) : nullptr;
    if (text == nullptr) return nullptr;
    // Called from the script's code: no C++ exception may pass.
    try {
        return later->objects->Field(*later, std::string_view(text, static_cast<size_t>(size))).Release();
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
}

// PyCFunction_New keeps a pointer to this definition, so it has to be static.
PyMethodDef kMakeField = {"make", MakeField, METH_O, nullptr};

// Bytes that are not UTF-8 become U+FFFD, so bad text in a form does not fail the script.
CPyRef Text(const std::string& text)
{
    return CPyRef(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

}  // namespace

// Tells ReadScriptField how to build Python values. It only borrows its references and lives
// within one Field call; an empty Value means a failure with the exception pending.
struct CKitObjects::CMaker
{
    typedef CPyRef Value;

    CKitObjects& objects;
    const std::shared_ptr<const CFormElement>& form;

    static bool Made(const Value& value) { return static_cast<bool>(value); }

    static Value Text(const std::string& text) { return ::Text(text); }

    Value Object(const CFormElement& data) { return objects.Object(form, data); }

    static Value List(std::vector<Value>& items)
    {
        CPyRef list(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
        // PyTuple_SET_ITEM takes over the reference, hence Release, which leaves items empty. No
        // items give an empty tuple.
        for (size_t i = 0; list && i < items.size(); ++i)
            PyTuple_SET_ITEM(list.Get(), static_cast<Py_ssize_t>(i), items[i].Release());
        return list;
    }
};

std::shared_ptr<CKitObjects> CKitObjects::Create(PyObject* globals)
{
    std::shared_ptr<CKitObjects> made(new CKitObjects());
    // PyDict_GetItemString returns a borrowed reference, or NULL for a missing name, which
    // Py_XNewRef passes on.
    made->m_kitObject = CPyRef(Py_XNewRef(PyDict_GetItemString(globals, "KitObject")));
    made->m_later = CPyRef(Py_XNewRef(PyDict_GetItemString(globals, "_later")));
    if (made->m_kitObject && PyType_Check(made->m_kitObject.Get())) {
        // Python mangles "__fields" inside class KitObject to "_KitObject__fields", so renaming
        // the class or its slots in kHelpers must be matched here.
        made->m_fieldsSlot = CPyRef(PyObject_GetAttrString(made->m_kitObject.Get(), "_KitObject__fields"));
        made->m_makeSlot = CPyRef(PyObject_GetAttrString(made->m_kitObject.Get(), "_KitObject__make"));
    }
    // NewKitObject calls tp_descr_set without a check, so a slot lacking it is refused here.
    const auto settable = [](const CPyRef& slot) { return slot && Py_TYPE(slot.Get())->tp_descr_set != nullptr; };
    made->m_interfaceIdKey = CPyRef(PyUnicode_InternFromString("interface_id"));
    made->m_typeNameKey = CPyRef(PyUnicode_InternFromString("type_name"));
    made->m_xmlKey = CPyRef(PyUnicode_InternFromString("xml"));
    if (!settable(made->m_fieldsSlot) || !settable(made->m_makeSlot) || !made->m_later || !made->m_interfaceIdKey ||
        !made->m_typeNameKey || !made->m_xmlKey) {
        // A missing name raises nothing by itself, and the CChequeScripts constructor needs an
        // exception to report.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "KitObject");
        return nullptr;
    }
    return made;
}

// The result is borrowed from the cache and holds only until the next call, which may empty it.
PyObject* CKitObjects::Key(const std::string& name)
{
    auto known = m_keys.find(name);
    if (known != m_keys.end()) return known->second.Get();
    PyObject* key = PyUnicode_FromString(name.c_str());
    if (key == nullptr) return nullptr;
    // May swap key for an equal string already interned. Attribute names in code are interned too,
    // so lookups can match by identity.
    PyUnicode_InternInPlace(&key);
    // The names are the forms' own, a few dozen; a bound keeps odd forms
    // from growing the cache.
    const size_t kMostKeys = 4096;
    // The 4097th distinct name empties the cache and becomes its only entry; dictionaries already
    // built hold their own references to their keys.
    if (m_keys.size() >= kMostKeys) m_keys.clear();
    return m_keys.emplace(name, CPyRef(key)).first->second.Get();
}

// Makes no values. A name that occurs twice gets one entry, and a failure in the callback gives an
// empty result.
CPyRef CKitObjects::Names(const CFormElement& data)
{
    CPyRef fields(PyDict_New());
    PyObject* later = m_later.Get();
    const bool named = fields && VisitScriptFields(data, [&](const CScriptField& field) {
                           PyObject* key = Key(*field.name);
                           return key != nullptr && PyDict_SetItem(fields.Get(), key, later) == 0;
                       });
    return named ? std::move(fields) : CPyRef();
}

CPyRef CKitObjects::Top(const CScriptObject& object)
{
    const CFormElement* data = object.form != nullptr ? &ScriptDataOf(*object.form) : nullptr;
    CPyRef fields(data != nullptr ? Names(*data) : CPyRef(PyDict_New()));
    if (!fields) return CPyRef();
    const std::pair<PyObject*, const std::string*> own[] = {{m_interfaceIdKey.Get(), &object.interfaceId},
                                                            {m_typeNameKey.Get(), &object.typeName}};
    // Set after the form's names, so these two replace properties of the same name.
    for (const auto& entry : own) {
        CPyRef value(Text(*entry.second));
        if (!value || PyDict_SetItem(fields.Get(), entry.first, value.Get()) < 0) return CPyRef();
    }
    // The text is printed when the script reads it, most scripts never do.
    CPyRef xml(data != nullptr ? Py_NewRef(m_later.Get()) : PyUnicode_New(0, 0));
    if (!xml || PyDict_SetItem(fields.Get(), m_xmlKey.Get(), xml.Get()) < 0) return CPyRef();
    return NewKitObject(fields, object.form, data, true);
}

CPyRef CKitObjects::Object(const std::shared_ptr<const CFormElement>& form, const CFormElement& data)
{
    CPyRef fields(Names(data));
    return fields ? NewKitObject(fields, form, &data, false) : CPyRef();
}

// With data NULL the maker slot stays unset; no field then holds the marker, so __getattr__ does
// not reach for it.
CPyRef CKitObjects::NewKitObject(const CPyRef& fields, const std::shared_ptr<const CFormElement>& form,
                                 const CFormElement* data, bool top)
{
    // Made and filled here, as the class's own __new__ would make it: a
    // Python __init__ would cost more than all the rest of the object.
    auto* type = reinterpret_cast<PyTypeObject*>(m_kitObject.Get());
    CPyRef object(type->tp_alloc(type, 0));
    CPyRef proxy(object ? PyDictProxy_New(fields.Get()) : nullptr);
    // Writing through the slot's descriptor bypasses the class's __setattr__, which refuses every
    // assignment.
    if (!proxy || Py_TYPE(m_fieldsSlot.Get())->tp_descr_set(m_fieldsSlot.Get(), object.Get(), proxy.Get()) < 0)
        return CPyRef();
    if (data == nullptr) return object;
    auto* later = new CLater{shared_from_this(), form, data, Py_NewRef(fields.Get()), top};
    CPyRef capsule(PyCapsule_New(later, kLaterName, FreeLater));
    // A capsule that was not created runs no destructor, so later is released by hand; from here
    // on FreeLater does it.
    if (!capsule) {
        Py_DECREF(later->fields);
        delete later;
        return CPyRef();
    }
    // The function holds the capsule as its self, so later lives as long as the function does.
    CPyRef make(PyCFunction_New(&kMakeField, capsule.Get()));
    if (!make || Py_TYPE(m_makeSlot.Get())->tp_descr_set(m_makeSlot.Get(), object.Get(), make.Get()) < 0)
        return CPyRef();
    return object;
}

CPyRef CKitObjects::Field(const CLater& later, std::string_view name)
{
    CPyRef value;
    PyObject* key = nullptr;
    // Only a top object prints its document; in a nested one "xml" is a property like any other.
    if (later.top && name == "xml") {
        value = Text(PrintDocument(*later.form));
        key = m_xmlKey.Get();
    } else {
        // The last property of the name, as the later one of two replaced
        // the earlier in the fields.
        CScriptField field{nullptr, nullptr};
        VisitScriptFields(*later.data, [&](const CScriptField& each) {
            if (*each.name == name) field = each;
            return true;
        });
        // Only a str of the script's own kind, equal to a name of the fields
        // but not in its text, finds none: missing, as KeyError says.
        if (field.name == nullptr) {
            // The text does not reach the script, as __getattr__ raises an AttributeError with the
            // name instead.
            PyErr_SetString(PyExc_KeyError, "?");
            return CPyRef();
        }
        CMaker maker{*this, later.form};
        value = ReadScriptField(maker, *later.data, field);
        // Asked for after the value, whose own keys may renew the cache.
        key = value ? Key(*field.name) : nullptr;
    }
    if (!value || key == nullptr || PyDict_SetItem(later.fields, key, value.Get()) < 0) return CPyRef();
    return value;
}
