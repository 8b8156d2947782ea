// CScriptForm: the target an object writes its XML form into for a script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script_element.h"
#include "xml_interface.h"

// A document for writers only: the object's own XML writer (its
// SaveToXml, or its properties') writes through the document operations as
// into the kit's document object, and every element, attribute and value ends
// in root exactly as that object would hold it, without a TinyXML document
// behind. Attributes are formatted as that object formats them. Reading
// text in (LoadFromString) is not offered. It lives on its user's stack:
// references are counted but never free it.
class CScriptForm : public ulmarsh::IXml
{
public:
    explicit CScriptForm(CScriptElement& root);
    CScriptForm(const CScriptForm&) = delete;
    CScriptForm& operator=(const CScriptForm&) = delete;

    // Interface: "ulmarsh::IXml_V2" and "ulmarsh::Interface" only.
    ulmarsh::Interface* QueryInterface(const char* id) override;
    int Release() override;
    int AddRef() override;

    void SetRootName(const char* name) override;
    const char* GetRootName() override;
    void AddChild(const char* tag) override;
    bool FirstChild(const char* tag) override;
    bool NextSibling(const char* tag) override;
    bool Parent() override;
    void SetInt(const char* name, int value) override;
    void SetLong(const char* name, const std::int32_t* value) override;
    void SetString(const char* name, const char* value) override;
    void SetDouble(const char* name, const double* value) override;
    void SetInt64(const char* name, const long long* value) override;
    void SetBool(const char* name, const bool* value) override;
    const char* GetString(const char* name) override;
    const char* GetInt(const char* name, int* out) override;
    const char* GetLong(const char* name, std::int32_t* out) override;
    const char* GetDouble(const char* name, double* out) override;
    const char* GetInt64(const char* name, long long* out) override;
    void GetBool(const char* name, bool* out) override;
    // A copy of other's cursor element, read back from its printed text as
    // the document object reads it (the values are what that reading gives).
    void AppendChildXml(ulmarsh::IXml* other) override;
    // The whole document, or with flags bit 2 (or bit 1) the cursor element,
    // in stream form.
    const char* GetXmlText(int flags) override;
    // -1: the form only takes what is written into it.
    int LoadFromString(const char* text) override;

private:
    CScriptElement& Cursor() { return *m_path.back(); }
    void SetAttribute(const char* name, std::string_view value);
    // As "%d" and "%lld" print it.
    template <typename T>
    void SetNumber(const char* name, T value);

    // From the root down to the cursor: a child's siblings are added only
    // while the cursor is on their parent, so these stay valid.
    std::vector<CScriptElement*> m_path;
    int m_references = 1;
    std::string m_text;
};
