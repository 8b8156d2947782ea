#include "script_object.h"

#include "common/xml_document.h"

#include <cstring>

namespace {

void ReadFields(const TiXmlElement& element, CScriptObject::Fields& fields);

// The element that holds an object's data: its "ObjectData" child when the
// element is a saved object's envelope, else the element itself.
const TiXmlElement& DataOf(const TiXmlElement& element)
{
    const TiXmlElement* data = element.FirstChildElement("ObjectData");
    return element.Attribute("class_id") != nullptr && data != nullptr ? *data : element;
}

// A collection's data element: no attributes, and children all named "item"
// (objects) or all "string" (texts, in their attribute "value").
bool IsCollection(const TiXmlElement& data, const char** tag)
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

CScriptValue ReadObject(const TiXmlElement& data)
{
    CScriptValue value;
    value.kind = CScriptValue::Object;
    value.object = std::make_shared<CScriptObject>();
    ReadFields(data, value.object->fields);
    return value;
}

CScriptValue ReadChild(const TiXmlElement& element)
{
    const TiXmlElement& data = DataOf(element);
    const char* tag = nullptr;
    // An element with nothing in it is an object without properties.
    if (data.FirstChildElement() == nullptr || !IsCollection(data, &tag)) return ReadObject(data);
    CScriptValue list;
    list.kind = CScriptValue::List;
    for (const TiXmlElement* item = data.FirstChildElement(); item != nullptr; item = item->NextSiblingElement()) {
        if (std::strcmp(tag, "string") == 0) {
            CScriptValue text;
            const char* value = item->Attribute("value");
            text.text = value != nullptr ? value : "";
            list.items.push_back(text);
        } else {
            list.items.push_back(ReadObject(DataOf(*item)));
        }
    }
    return list;
}

void ReadFields(const TiXmlElement& element, CScriptObject::Fields& fields)
{
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        CScriptValue text;
        text.text = attribute->Value();
        fields.emplace_back(attribute->Name(), text);
    }
    // Children grouped by name, in the order the names first appear.
    CScriptObject::Fields children;
    std::vector<std::vector<CScriptValue>> groups;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        size_t group = 0;
        while (group < children.size() && children[group].first != child->Value()) ++group;
        if (group == children.size()) {
            children.emplace_back(child->Value(), CScriptValue());
            groups.emplace_back();
        }
        groups[group].push_back(ReadChild(*child));
    }
    for (size_t group = 0; group < children.size(); ++group) {
        CScriptValue& value = children[group].second;
        if (groups[group].size() == 1) {
            value = std::move(groups[group].front());
        } else {
            value.kind = CScriptValue::List;
            value.items = std::move(groups[group]);
        }
        fields.push_back(std::move(children[group]));
    }
}

void Collect(const CScriptValue& value, std::vector<std::string>& texts)
{
    if (value.kind == CScriptValue::Text) texts.push_back(value.text);
    if (value.object != nullptr) value.object->CollectTexts(texts);
    for (const CScriptValue& item : value.items) Collect(item, texts);
}

}  // namespace

bool CScriptObject::ReadXml(const std::string& text)
{
    xml = text;
    fields.clear();
    CXmlDocument document("объект сценария");
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (root == nullptr) return false;
    ReadElement(*root);
    return true;
}

void CScriptObject::ReadElement(const TiXmlElement& root)
{
    fields.clear();
    ReadFields(DataOf(root), fields);
}

void CScriptObject::CollectTexts(std::vector<std::string>& texts) const
{
    for (const auto& field : fields) Collect(field.second, texts);
}
