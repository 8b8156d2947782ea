#include "compaund_xml.h"

#include "root_log.h"
#include "common/printable_name.h"
#include "common/xml_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace ulmarsh {

namespace {

// The element a path selects below root: segments separated by '/' or '\',
// each the first child element of that name; an empty path is root itself.
const TiXmlElement* FindPath(const TiXmlElement* root, const std::string& path)
{
    if (root == nullptr || path.empty()) return root;
    const TiXmlElement* current = root;
    std::string::size_type start = 0;
    while (current != nullptr) {
        std::string::size_type end = path.find_first_of("/\\", start);
        std::string segment = path.substr(start, end == std::string::npos ? end : end - start);
        current = segment.empty() ? nullptr : current->FirstChildElement(segment.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return current;
}

// The number of elements in the subtree of element, itself included.
long CountElements(const TiXmlElement* element)
{
    long count = 1;
    for (const TiXmlElement* c = element->FirstChildElement(); c != nullptr; c = c->NextSiblingElement())
        count += CountElements(c);
    return count;
}

// The name by which a file is recognised in the chain of files being loaded.
std::string FileIdentity(const std::string& fileName)
{
    char resolved[PATH_MAX];
    if (realpath(fileName.c_str(), resolved) != nullptr) return resolved;
    return fileName;
}

}  // namespace

CCompaundXml::CCompaundXml(const char* dir)
    : CXmlDocument("конфигурация приложения"), baseDir(dir != nullptr ? dir : "")
{
    if (!baseDir.empty() && baseDir.back() != '/') baseDir += '/';
}

CCompaundXml::CCompaundXml(const std::string& dir, std::vector<std::string> files)
    : baseDir(dir), loading(std::move(files))
{
}

const char* CCompaundXml::Parse(const char* text, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    const char* result = CXmlDocument::Parse(text, data, encoding);
    // This TinyXML returns NULL after a successful parse as well: the error
    // state tells success.
    if (!Error() && RootElement() != nullptr) Resolve(RootElement());
    return result;
}

void CCompaundXml::Resolve(TiXmlElement* element)
{
    if (element->ValueStr() == "ref") {
        ResolveRef(element);
        return;
    }
    TiXmlElement* child = element->FirstChildElement();
    while (child != nullptr) {
        // What a reference inserts in the child's place is not visited again.
        TiXmlElement* next = child->NextSiblingElement();
        Resolve(child);
        child = next;
    }
}

void CCompaundXml::ResolveRef(TiXmlElement* ref)
{
    const char* file = ref->Attribute("file");
    const char* path = ref->Attribute("path");
    const bool childs = ref->Attribute("childs") != nullptr;

    CCompaundXml loaded(baseDir, loading);
    const TiXmlElement* target = nullptr;
    if (file != nullptr && path != nullptr) {
        if (!LoadReferencedFile(file, loaded)) return;
        target = FindPath(loaded.RootElement(), path);
    } else if (path != nullptr) {
        target = FindPath(RootElement(), path);
    }
    if (target == nullptr) {
        QOR_LOG_ROOT(LOG_ERR, "Wrong reference content");
        Fail(TIXML_ERROR);
        return;
    }

    // The copy stands at the reference's level (its children, with childs).
    int levels = Height(*target) - (childs ? 1 : 0);
    for (const TiXmlNode* above = ref->Parent(); above != nullptr && above->ToElement() != nullptr;
         above = above->Parent())
        ++levels;
    if (levels > kMaxXmlDepth) {
        LogTooDeep(Source(), ref->Row(), ref->Column());
        Fail(TIXML_ERROR);
        return;
    }

    copyBudget -= CountElements(target) - (childs ? 1 : 0);
    if (copyBudget < 0) {
        QOR_LOG_ROOT(LOG_ERR, "Wrong reference content: the references copy too many elements");
        Fail(TIXML_ERROR);
        return;
    }

    TiXmlNode* parent = ref->Parent();
    if (!childs) {
        parent->ReplaceChild(ref, *target);
        return;
    }
    // Copy first: the referenced element may be the reference's own parent.
    std::vector<std::unique_ptr<TiXmlNode>> copies;
    for (const TiXmlElement* c = target->FirstChildElement(); c != nullptr; c = c->NextSiblingElement())
        copies.emplace_back(c->Clone());
    TiXmlNode* after = ref;
    for (auto& copy : copies) after = parent->InsertAfterChild(after, *copy);
    parent->RemoveChild(ref);
}

bool CCompaundXml::LoadReferencedFile(const std::string& file, CCompaundXml& holder)
{
    const std::string fullName = baseDir + file;
    const std::string identity = FileIdentity(fullName);
    const bool cycle = std::find(loading.begin(), loading.end(), identity) != loading.end();
    bool loaded = false;
    if (!cycle) {
        holder.loading.push_back(identity);
        loaded = LoadXmlFile(holder, fullName);
    }
    if (!loaded) {
        QOR_LOG_ROOT(LOG_ERR,
                     "Invalid ref in xml file or error on load file [filePath: " + PrintableName(fullName) + "]");
        // A file that refers back to itself is refused like a file that does
        // not load; a directory or device like a file that does not open.
        Fail(holder.Error() ? holder.ErrorId() : cycle ? TIXML_ERROR : TIXML_ERROR_OPENING_FILE);
        return false;
    }
    return true;
}

void CCompaundXml::Fail(int code)
{
    SetError(code, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

}  // namespace ulmarsh
