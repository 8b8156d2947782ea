/*
 * Starts from a copy of the existing root and then walks the defaults beside it, copying in what
 * has no counterpart. The existing root goes in first, so its attribute values win over the
 * defaults.
 */
#include "xml_merge.h"

namespace ulmarsh {

CXmlMerge::CXmlMerge(const char* encoding)
{
    LinkEndChild(new TiXmlDeclaration("1.0", encoding, "yes"));
}

void CXmlMerge::Merge(const TiXmlDocument& existing, const TiXmlDocument& defaults)
{
    const TiXmlElement* existingRoot = existing.RootElement();
    if (existingRoot == nullptr) return;
    TiXmlElement* root = InsertEndChild(*existingRoot)->ToElement();
    MergeElement(root, existingRoot);
    if (defaults.RootElement() != nullptr) MergeElement(root, defaults.RootElement());
}

void CXmlMerge::MergeElement(TiXmlElement* target, const TiXmlElement* source)
{
    for (const TiXmlElement* child = source->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        TiXmlElement* found = target->FirstChildElement(child->Value());
        if (found == nullptr)
            target->InsertEndChild(*child);
        else
            MergeElement(found, child);
    }
    for (const TiXmlAttribute* a = source->FirstAttribute(); a != nullptr; a = a->Next()) {
        // Target a="1" merged with source a="2" b="3" ends as a="1" b="3".
        if (target->Attribute(a->Name()) == nullptr) target->SetAttribute(a->Name(), a->Value());
    }
}

}  // namespace ulmarsh
