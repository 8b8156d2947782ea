// CScriptObject: one kit object's data as a cheque script sees it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/form_element.h"

class TiXmlElement;

struct CScriptValue;
// Properties by name, in the order the script gets them.
typedef std::vector<std::pair<std::string, CScriptValue>> CScriptFields;

// A property value: a text, a nested object (its fields), or a list (a
// collection).
struct CScriptValue
{
    enum Kind
    {
        Text,
        Object,
        List
    };
    Kind kind = Text;
    std::string text;
    std::shared_ptr<CScriptFields> object;
    std::vector<CScriptValue> items;
};

// Plain data, made from the object's XML form before the script runs and read
// while it runs: nothing in it points back into the kit.
class CScriptObject
{
public:
    typedef CScriptFields Fields;

    // What the object's binding names: "loyalty::IAuthRequest(1.11)" and
    // "loyalty::IAuthRequest *".
    std::string interfaceId;
    std::string typeName;
    // The object's XML form (its root element), NULL when the object gave
    // none; shared with what prints its text later.
    std::shared_ptr<const CFormElement> form;

    // Replaces the form by what text holds. False when text does not parse
    // (the form is then NULL).
    bool ReadXml(const std::string& text);
    // Replaces the form by what the XML form's root element holds.
    void ReadElement(const TiXmlElement& root);

    // The properties the form holds (ReadScriptFields), as plain values.
    Fields ReadFields() const;
    // The form's document text as the kit's XML document object prints it
    // ("" without a form).
    std::string Xml() const;
    // Every text of the properties, nested ones included: what must not
    // reach a log line.
    void CollectTexts(std::vector<std::string>& texts) const;
};

// The element that holds an object's data: its "ObjectData" child when the
// element is a saved object's envelope ("class_id" and "ObjectData"), else
// the element itself.
const CFormElement& ScriptDataOf(const CFormElement& element);
// A collection's data element: no attributes, and children all named "item"
// (objects) or all "string" (texts, in their attribute "value"); tag is then
// that name (NULL without children).
bool IsScriptCollection(const CFormElement& data, const std::string** tag);

// One property of a data element as a script reads it: its name and where
// its value lies, an attribute's text or the child elements of that name.
struct CScriptField
{
    const std::string* name;
    const std::string* text;  // the attribute's value, NULL for children
};

// Calls bool visit(const CScriptField&) for each property of the data element
// of an object's XML form, in the order a script gets them: the attributes,
// then the child elements by name, in the order the names first appear.
// False, and no more calls, when visit gives false.
template <class Visit>
bool VisitScriptFields(const CFormElement& data, Visit&& visit)
{
    for (const auto& attribute : data.attributes) {
        if (!visit(CScriptField{&attribute.first, &attribute.second})) return false;
    }
    for (size_t i = 0; i < data.children.size(); ++i) {
        const std::string& name = data.children[i].name;
        // A name met before belongs to that property; the look back stops
        // at the name's first child, so a long run of one name costs little.
        size_t before = 0;
        while (before < i && data.children[before].name != name) ++before;
        if (before == i && !visit(CScriptField{&name, nullptr})) return false;
    }
    return true;
}

// How a script reads one property of data (one that VisitScriptFields gave),
// whoever makes the values (plain ones, Python's): an attribute is a text; a
// child that holds a collection is a list of its objects or texts; any other
// child is a nested object; a name met twice becomes a list of its values.
// Maker gives
//   Value                          (movable)
//   bool Made(const Value&)        false: making failed, stop
//   Value Text(const std::string&)
//   Value Object(const CFormElement& data)   reading its fields in turn
//   Value List(std::vector<Value>& items)
// A value that is not Made when making one failed.
template <class Maker>
typename Maker::Value ReadScriptField(Maker& maker, const CFormElement& data, const CScriptField& field);

// Every property of data, in VisitScriptFields' order, added to fields by
// Maker's bool Add(Fields& fields, const std::string& name, Value&& value).
// False when a value could not be made or added.
template <class Maker, class Fields>
bool ReadScriptFields(Maker& maker, const CFormElement& data, Fields& fields);

template <class Maker>
typename Maker::Value ReadScriptChild(Maker& maker, const CFormElement& element)
{
    typedef typename Maker::Value Value;
    const CFormElement& data = ScriptDataOf(element);
    const std::string* tag = nullptr;
    // An element with nothing in it is an object without properties.
    if (data.children.empty() || !IsScriptCollection(data, &tag)) return maker.Object(data);
    std::vector<Value> items;
    items.reserve(data.children.size());
    const bool texts = *tag == "string";
    static const std::string kNoText;
    for (const CFormElement& item : data.children) {
        if (texts) {
            const std::string* value = item.Attribute("value");
            items.push_back(maker.Text(value != nullptr ? *value : kNoText));
        } else {
            items.push_back(maker.Object(ScriptDataOf(item)));
        }
        if (!maker.Made(items.back())) return Value();
    }
    return maker.List(items);
}

template <class Maker>
typename Maker::Value ReadScriptField(Maker& maker, const CFormElement& data, const CScriptField& field)
{
    typedef typename Maker::Value Value;
    if (field.text != nullptr) return maker.Text(*field.text);
    std::vector<Value> values;
    for (const CFormElement& child : data.children) {
        if (child.name != *field.name) continue;
        values.push_back(ReadScriptChild(maker, child));
        if (!maker.Made(values.back())) return Value();
    }
    return values.size() == 1 ? std::move(values.front()) : maker.List(values);
}

template <class Maker, class Fields>
bool ReadScriptFields(Maker& maker, const CFormElement& data, Fields& fields)
{
    return VisitScriptFields(data, [&](const CScriptField& field) {
        typename Maker::Value value = ReadScriptField(maker, data, field);
        return maker.Made(value) && maker.Add(fields, *field.name, std::move(value));
    });
}
