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

// Plain data, made on the host's thread from the object's XML form and read on
// the interpreter's: nothing in it points back into the kit.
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

// How a script reads an object's properties from the data element of its XML
// form, whoever makes the values (plain ones, Python's): the attributes as
// texts, then the child elements by name, in the order the names first
// appear. A child that holds a collection is a list of its objects or texts;
// any other child is a nested object; a name met twice becomes a list of its
// values. Maker gives
//   Value                          (movable)
//   bool Made(const Value&)        false: making failed, stop
//   Value Text(const std::string&)
//   Value Object(const CFormElement& data)   reading its fields in turn
//   Value List(std::vector<Value>& items)
//   bool Add(Fields& fields, const std::string& name, Value&& value)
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

template <class Maker, class Fields>
bool ReadScriptFields(Maker& maker, const CFormElement& data, Fields& fields)
{
    typedef typename Maker::Value Value;
    for (const auto& attribute : data.attributes) {
        Value value = maker.Text(attribute.second);
        if (!maker.Made(value) || !maker.Add(fields, attribute.first, std::move(value))) return false;
    }
    // The children's values grouped by name; a form rarely repeats one.
    std::vector<std::pair<const std::string*, std::vector<Value>>> groups;
    groups.reserve(data.children.size());
    for (const CFormElement& child : data.children) {
        size_t group = 0;
        while (group < groups.size() && *groups[group].first != child.name) ++group;
        if (group == groups.size()) groups.emplace_back(&child.name, std::vector<Value>());
        groups[group].second.push_back(ReadScriptChild(maker, child));
        if (!maker.Made(groups[group].second.back())) return false;
    }
    for (auto& group : groups) {
        Value value = group.second.size() == 1 ? std::move(group.second.front()) : maker.List(group.second);
        if (!maker.Made(value) || !maker.Add(fields, *group.first, std::move(value))) return false;
    }
    return true;
}
