// CScriptObject: a copy of one kit object's data as a cheque script sees it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CScriptObject;
class TiXmlElement;

// A property value: a text, a nested object, or a list (a collection).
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
    std::shared_ptr<CScriptObject> object;
    std::vector<CScriptValue> items;
};

// Plain data, made on the host's thread from the object's XML form and read on
// the interpreter's: nothing in it points back into the kit.
class CScriptObject
{
public:
    typedef std::vector<std::pair<std::string, CScriptValue>> Fields;

    // What the object's binding names: "loyalty::IAuthRequest(1.11)" and
    // "loyalty::IAuthRequest *"; empty for nested objects.
    std::string interfaceId;
    std::string typeName;
    // The XML form the fields were read from.
    std::string xml;
    // The properties by their XML names, in document order: the attributes
    // of the data element as texts, then its child elements. A child that
    // holds an object ("class_id" and "ObjectData", or a plain element) is a
    // nested object; one that holds only "item" or "string" children and no
    // attributes is a collection (a list of objects or texts). A name met
    // twice becomes a list of its values.
    Fields fields;

    // Replaces xml and fields by text and what it holds. False when text
    // does not parse (the fields are then empty).
    bool ReadXml(const std::string& text);
    // Replaces the fields by what the XML form's root element holds, as
    // ReadXml would read them from its text; xml stays.
    void ReadElement(const TiXmlElement& root);

    // Every text in the fields, nested ones included: what must not reach a
    // log line.
    void CollectTexts(std::vector<std::string>& texts) const;
};
