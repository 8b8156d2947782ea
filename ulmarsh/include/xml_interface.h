// IXml and its first version IXml_V1: an XML document with a cursor element.
#pragma once

#include <cstdint>

#include "interface.h"

namespace ulmarsh {

// Setters write attributes of the cursor element; getters read them and return
// the attribute's text (NULL when absent). Texts belong to the document.
class IXml : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IXml_V2";

    virtual void SetRootName(const char* name) = 0;
    virtual const char* GetRootName() = 0;
    // Adds a child element tag to the cursor element; it becomes the cursor.
    virtual void AddChild(const char* tag) = 0;
    // Moves to the first child element tag; false: cursor unchanged.
    virtual bool FirstChild(const char* tag) = 0;
    // Moves to the next sibling element tag; false: the cursor moves up.
    virtual bool NextSibling(const char* tag) = 0;
    // Moves up; false at the root.
    virtual bool Parent() = 0;
    virtual void SetInt(const char* name, int value) = 0;
    virtual void SetLong(const char* name, const std::int32_t* value) = 0;
    virtual void SetString(const char* name, const char* value) = 0;
    virtual void SetDouble(const char* name, const double* value) = 0;
    virtual void SetInt64(const char* name, const long long* value) = 0;
    virtual void SetBool(const char* name, const bool* value) = 0;
    virtual const char* GetString(const char* name) = 0;
    virtual const char* GetInt(const char* name, int* out) = 0;
    virtual const char* GetLong(const char* name, std::int32_t* out) = 0;
    virtual const char* GetDouble(const char* name, double* out) = 0;
    virtual const char* GetInt64(const char* name, long long* out) = 0;
    virtual void GetBool(const char* name, bool* out) = 0;
    // Appends a copy of other's cursor element as the last child of the
    // cursor element; the cursor stays.
    virtual void AppendChildXml(IXml* other) = 0;
    // The document as text (belongs to the document).
    virtual const char* GetXmlText(int flags) = 0;
    // Parses text into the document; 0 or a negative code.
    virtual int LoadFromString(const char* text) = 0;
    ~IXml() override {}
};

// The same operations without SetLong, SetBool, GetLong and GetBool.
class IXml_V1 : public Interface
{
public:
    static constexpr const char* IID = "ulmarsh::IXml";

    virtual void SetRootName(const char* name) = 0;
    virtual const char* GetRootName() = 0;
    virtual void AddChild(const char* tag) = 0;
    virtual bool FirstChild(const char* tag) = 0;
    virtual bool NextSibling(const char* tag) = 0;
    virtual bool Parent() = 0;
    virtual void SetInt(const char* name, int value) = 0;
    virtual void SetString(const char* name, const char* value) = 0;
    virtual void SetDouble(const char* name, const double* value) = 0;
    virtual void SetInt64(const char* name, const long long* value) = 0;
    virtual const char* GetString(const char* name) = 0;
    virtual const char* GetInt(const char* name, int* out) = 0;
    virtual const char* GetDouble(const char* name, double* out) = 0;
    virtual const char* GetInt64(const char* name, long long* out) = 0;
    virtual void AppendChildXml(IXml* other) = 0;
    virtual const char* GetXmlText(int flags) = 0;
    virtual int LoadFromString(const char* text) = 0;
    ~IXml_V1() override {}
};

}  // namespace ulmarsh
