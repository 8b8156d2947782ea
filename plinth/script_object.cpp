#include "script_object.h"

#include "common/xml_document.h"

#include <cstring>

namespace {

void ReadFields(const CScriptElement& element, CScriptObject::Fields& fields);

// The element that holds an object's data: its "ObjectData" child when the
// element is a saved object's envelope, else the element itself.
const CScriptElement& DataOf(const CScriptElement& element)
{
    const CScriptElement* data = element.FirstChild("ObjectData");
    return element.Attribute("class_id") != nullptr && data != nullptr ? *data : element;
}

// A collection's data element: no attributes, and children all named "item"
// (objects) or all "string" (texts, in their attribute "value").
bool IsCollection(const CScriptElement& data, const std::string** tag)
{
    if (!data.attributes.empty()) return false;
    *tag = nullptr;
    for (const CScriptElement& child : data.children) {
        if (child.name != "item" && child.name != "string") return false;
        if (*tag != nullptr && **tag != child.name) return false;
        *tag = &child.name;
    }
    return true;
}

CScriptValue ReadObject(const CScriptElement& data)
{
    CScriptValue value;
    value.kind = CScriptValue::Object;
    value.object = std::make_shared<CScriptObject>();
    ReadFields(data, value.object->fields);
    return value;
}

CScriptValue ReadChild(const CScriptElement& element)
{
    const CScriptElement& data = DataOf(element);
    const std::string* tag = nullptr;
    // An element with nothing in it is an object without properties.
    if (data.children.empty() || !IsCollection(data, &tag)) return ReadObject(data);
    CScriptValue list;
    list.kind = CScriptValue::List;
    list.items.reserve(data.children.size());
    for (const CScriptElement& item : data.children) {
        if (*tag == "string") {
            CScriptValue text;
            const std::string* value = item.Attribute("value");
            if (value != nullptr) text.text = *value;
            list.items.push_back(std::move(text));
        } else {
            list.items.push_back(ReadObject(DataOf(item)));
        }
    }
    return list;
}

void ReadFields(const CScriptElement& element, CScriptObject::Fields& fields)
{
    fields.reserve(element.attributes.size() + element.children.size());
    for (const auto& attribute : element.attributes) {
        CScriptValue text;
        text.text = attribute.second;
        fields.emplace_back(attribute.first, std::move(text));
    }
    // Children grouped by name, in the order the names first appear.
    const size_t first = fields.size();
    std::vector<std::vector<CScriptValue>> groups;
    for (const CScriptElement& child : element.children) {
        size_t group = 0;
        while (group < groups.size() && fields[first + group].first != child.name) ++group;
        if (group == groups.size()) {
            fields.emplace_back(child.name, CScriptValue());
            groups.emplace_back();
        }
        groups[group].push_back(ReadChild(child));
    }
    for (size_t group = 0; group < groups.size(); ++group) {
        CScriptValue& value = fields[first + group].second;
        if (groups[group].size() == 1) {
            value = std::move(groups[group].front());
        } else {
            value.kind = CScriptValue::List;
            value.items = std::move(groups[group]);
        }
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
    form.reset();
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
    auto read = std::make_shared<CScriptElement>();
    ReadTinyXml(root, *read);
    ReadForm(std::move(read));
}

void CScriptObject::ReadForm(std::shared_ptr<const CScriptElement> root)
{
    fields.clear();
    form = std::move(root);
    if (form != nullptr) ReadFields(DataOf(*form), fields);
}

std::string CScriptObject::Xml() const
{
    return form != nullptr ? PrintDocument(*form) : std::string();
}

void CScriptObject::CollectTexts(std::vector<std::string>& texts) const
{
    for (const auto& field : fields) Collect(field.second, texts);
}
