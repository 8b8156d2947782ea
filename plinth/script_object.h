// CScriptObject: a copy of one kit object's data as a cheque script sees it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script_element.h"

class TiXmlElement;

class CScriptObject;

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
    // The XML form the fields were read from (its root element), NULL when
    // the object gave none; shared with what prints its text later.
    std::shared_ptr<const CScriptElement> form;
    // The properties by their XML names, in document order: the attributes
    // of the data element as texts, then its child elements. A child that
    // holds an object ("class_id" and "ObjectData", or a plain element) is a
    // nested object; one that holds only "item" or "string" children and no
    // attributes is a collection (a list of objects or texts). A name met
    // twice becomes a list of its values.
    Fields fields;

    // Replaces form and fields by what text holds. False when text does not
    // parse (both are then empty).
    bool ReadXml(const std::string& text);
    // Replaces form and fields by what the XML form's root element holds.
    void ReadElement(const TiXmlElement& root);
    // Takes root as the form and reads the fields from it.
    void ReadForm(std::shared_ptr<const CScriptElement> root);
    // The form's document text as the kit's XML document object prints it
    // ("" without a form).
    std::string Xml() const;

    // Every text in the fields, nested ones included: what must not reach a
    // log line.
    void CollectTexts(std::vector<std::string>& texts) const;
};
