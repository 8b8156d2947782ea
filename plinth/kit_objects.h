// CKitObjects: the read-only objects a cheque script gets, each field made
// when the script first reads it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "py_ref.h"
#include "script_object.h"

// Shared by the cheque scripts and every object made, which may outlive them
// in a script's globals or threads; every call holds the GIL.
class CKitObjects : public std::enable_shared_from_this<CKitObjects>
{
public:
    // Made of the KitObject class and its "_later" marker found in globals;
    // NULL with the exception set when they are not there as expected.
    static std::shared_ptr<CKitObjects> Create(PyObject* globals);
    CKitObjects(const CKitObjects&) = delete;
    CKitObjects& operator=(const CKitObjects&) = delete;

    // The script's argument of a top object: a KitObject with its
    // properties, "interface_id", "type_name" and "xml" (set last, so they
    // win over properties of the same names); NULL with the exception set.
    CPyRef Top(const CScriptObject& object);

    // What an object keeps to make its fields when they are first read.
    struct CLater;
    // The field named name of the object later belongs to, put in its fields
    // once made; NULL with the exception set.
    CPyRef Field(const CLater& later, std::string_view name);

private:
    struct CMaker;

    CKitObjects() = default;
    // A nested object: a KitObject of the properties of data, an element of
    // form.
    CPyRef Object(const std::shared_ptr<const CFormElement>& form, const CFormElement& data);
    // A dict of the names of data's properties, in the order the script gets
    // them, each holding the "_later" marker.
    CPyRef Names(const CFormElement& data);
    // A new KitObject of fields; its fields marked "_later" are made from
    // data, an element of form (NULL: there are none); top: "xml" is then the
    // form's document text.
    CPyRef NewKitObject(const CPyRef& fields, const std::shared_ptr<const CFormElement>& form, const CFormElement* data,
                        bool top);
    // The interned str of a field's name (borrowed: the cache holds it), NULL
    // with the exception set when name is no UTF-8.
    PyObject* Key(const std::string& name);

    std::unordered_map<std::string, CPyRef> m_keys;
    // The names every top object has, interned once.
    CPyRef m_interfaceIdKey;
    CPyRef m_typeNameKey;
    CPyRef m_xmlKey;
    CPyRef m_kitObject;   // the read-only class of bound objects
    CPyRef m_fieldsSlot;  // its slots' descriptors
    CPyRef m_makeSlot;
    CPyRef m_later;  // what a field holds until it is first read
};
