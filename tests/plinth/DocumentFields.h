// The properties a cheque script got when its objects were read from their
// XML document's elements: the reader the binder had before it wrote forms of
// its own, kept here as the reference the new reading must match. Dump gives
// one text of the properties, nested ones included.
#pragma once

#include <tinyxml.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "script_object.h"

namespace plinth_test {

// Walks an XML element into an ordered list of names and values, and prints such a list as one
// string for comparison. DocumentFieldsOf unwraps the root and passes it to DocumentFields, which
// adds the attributes first and then the children grouped by name. DocumentChild turns a child
// into a list or an object, and DocumentObject calls back into DocumentFields, so the recursion
// follows the nesting of the document. No state is kept between calls.
inline void DocumentFields(const TiXmlElement& element, CScriptFields& fields);

// Unwraps only when the element has both a class_id and an ObjectData child; with just one of them
// the element itself is the data.
inline const TiXmlElement& DocumentDataOf(const TiXmlElement& element)
{
    const TiXmlElement* data = element.FirstChildElement("ObjectData");
    return element.Attribute("class_id") != nullptr && data != nullptr ? *data : element;
}

inline bool IsDocumentCollection(const TiXmlElement& data, const char** tag)
{
    if (data.FirstAttribute() != nullptr) return false;
    *tag = nullptr;
    for (const TiXmlElement* child = data.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const char* name = child->Value();
        if (std::strcmp(name, "item") != 0 && std::strcmp(name, "string") != 0) return false;
        if (*tag != nullptr && std::strcmp(*tag, name) != 0) return false;
        *tag = name;
    }
    return true;
}

inline CScriptValue DocumentObject(const TiXmlElement& data)
{
    CScriptValue value;
    value.kind = CScriptValue::Object;
    value.object = std::make_shared<CScriptFields>();
    DocumentFields(data, *value.object);
    return value;
}

inline CScriptValue DocumentChild(const TiXmlElement& element)
{
    const TiXmlElement& data = DocumentDataOf(element);
    const char* tag = nullptr;
    // The test for children must come first: an element with neither attributes nor children
    // passes as a collection but leaves tag null, which strcmp below cannot take. Such an element
    // becomes an object without fields.
    if (data.FirstChildElement() == nullptr || !IsDocumentCollection(data, &tag)) return DocumentObject(data);
    CScriptValue list;
    list.kind = CScriptValue::List;
    for (const TiXmlElement* item = data.FirstChildElement(); item != nullptr; item = item->NextSiblingElement()) {
        if (std::strcmp(tag, "string") == 0) {
            CScriptValue text;
            const char* value = item->Attribute("value");
            text.text = value != nullptr ? value : "";
            list.items.push_back(text);
        } else {
            list.items.push_back(DocumentObject(DocumentDataOf(*item)));
        }
    }
    return list;
}

inline void DocumentFields(const TiXmlElement& element, CScriptFields& fields)
{
    // Attributes are added as they stand, so an attribute and a child of the same name give two
    // separate entries.
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        CScriptValue text;
        text.text = attribute->Value();
        fields.emplace_back(attribute->Name(), text);
    }
    CScriptFields children;
    // Runs parallel to children: groups[i] holds the values for the name in children[i], in order
    // of first appearance. Line n='1', Other, Line n='2' gives Line=[{n='1';},{n='2';},] and then
    // Other={}.
    std::vector<std::vector<CScriptValue>> groups;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        size_t group = 0;
        while (group < children.size() && children[group].first != child->Value()) ++group;
        if (group == children.size()) {
            children.emplace_back(child->Value(), CScriptValue());
            groups.emplace_back();
        }
        groups[group].push_back(DocumentChild(*child));
    }
    for (size_t group = 0; group < children.size(); ++group) {
        CScriptValue& value = children[group].second;
        // A name seen once keeps its own value, while a repeated name becomes a list of its
        // values.
        if (groups[group].size() == 1) {
            value = std::move(groups[group].front());
        } else {
            value.kind = CScriptValue::List;
            value.items = std::move(groups[group]);
        }
        fields.push_back(std::move(children[group]));
    }
}

// The properties of a saved form's root element.
inline CScriptFields DocumentFieldsOf(const TiXmlElement& root)
{
    CScriptFields fields;
    DocumentFields(DocumentDataOf(root), fields);
    return fields;
}

// Declared ahead because the two Dump overloads call each other for nested objects.
inline std::string Dump(const CScriptFields& fields);

inline std::string Dump(const CScriptValue& value)
{
    switch (value.kind) {
        case CScriptValue::Text:
            return "'" + value.text + "'";
        case CScriptValue::Object:
            return "{" + Dump(*value.object) + "}";
        case CScriptValue::List: {
            std::string text = "[";
            for (const CScriptValue& item : value.items) text += Dump(item) + ",";
            return text + "]";
        }
    }
    return "?";
}

inline std::string Dump(const CScriptFields& fields)
{
    std::string text;
    for (const auto& field : fields) text += field.first + "=" + Dump(field.second) + ";";
    return text;
}

}  // namespace plinth_test
