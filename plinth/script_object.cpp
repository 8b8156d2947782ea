/*
 * Turns an object's XML into a tree of form elements and reads that tree back as plain values or
 * as text. ReadXml parses and hands the root to ReadElement, which stores the tree in form; the
 * const readers work from it and give nothing while it is null. ReadFields drives the header's
 * ReadScriptFields templates with CPlainMaker, and CollectTexts flattens what ReadFields returns.
 */
#include "script_object.h"

#include "common/xml_document.h"

namespace {

// Plain values, for the tests' comparisons and the texts to mask.
struct CPlainMaker
{
    typedef CScriptValue Value;

    static bool Made(const Value& /*value*/) { return true; }

    static Value Text(const std::string& text)
    {
        Value value;
        value.text = text;
        return value;
    }

    Value Object(const CFormElement& data)
    {
        Value value;
        value.kind = CScriptValue::Object;
        value.object = std::make_shared<CScriptFields>();
        ReadScriptFields(*this, data, *value.object);
        return value;
    }

    static Value List(std::vector<Value>& items)
    {
        Value value;
        value.kind = CScriptValue::List;
        value.items = std::move(items);
        return value;
    }

    // An attribute and a child element of one name are visited separately, so fields can hold that
    // name twice.
    static bool Add(CScriptFields& fields, const std::string& name, Value&& value)
    {
        fields.emplace_back(name, std::move(value));
        return true;
    }
};

void Collect(const CScriptValue& value, std::vector<std::string>& texts)
{
    if (value.kind == CScriptValue::Text) texts.push_back(value.text);
    if (value.object != nullptr) {
        for (const auto& field : *value.object) Collect(field.second, texts);
    }
    for (const CScriptValue& item : value.items) Collect(item, texts);
}

}  // namespace

const CFormElement& ScriptDataOf(const CFormElement& element)
{
    const CFormElement* data = element.FirstChild("ObjectData");
    return data != nullptr && element.Attribute("class_id") != nullptr ? *data : element;
}

// Without children the result is true with a null tag, so a caller must rule that out before
// reading *tag. Children item, item, string fail at the third, leaving tag at "item".
bool IsScriptCollection(const CFormElement& data, const std::string** tag)
{
    if (!data.attributes.empty()) return false;
    *tag = nullptr;
    for (const CFormElement& child : data.children) {
        if (child.name != "item" && child.name != "string") return false;
        if (*tag != nullptr && **tag != child.name) return false;
        *tag = &child.name;
    }
    return true;
}

bool CScriptObject::ReadXml(const std::string& text)
{
    // Dropped before parsing, so a failure can't leave the previous object's data behind.
    form.reset();
    CXmlDocument document("объект сценария");
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (root == nullptr) return false;
    ReadElement(*root);
    return true;
}

void CScriptObject::ReadElement(const TiXmlElement& root)
{
    // Built apart and then swapped in: whoever shares the old form keeps it unchanged.
    auto read = std::make_shared<CFormElement>();
    ReadTinyXml(root, *read);
    form = std::move(read);
}

CScriptObject::Fields CScriptObject::ReadFields() const
{
    Fields fields;
    CPlainMaker maker;
    if (form != nullptr) ReadScriptFields(maker, ScriptDataOf(*form), fields);
    return fields;
}

std::string CScriptObject::Xml() const
{
    return form != nullptr ? PrintDocument(*form) : std::string();
}

void CScriptObject::CollectTexts(std::vector<std::string>& texts) const
{
    for (const auto& field : ReadFields()) Collect(field.second, texts);
}
