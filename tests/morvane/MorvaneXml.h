// XML forms of the module's objects as the tests read them: hand-written
// files, and objects saved and restored through the real factory.
#pragma once

#include <regex>
#include <string>

#include "MorvaneKit.h"
#include "serializible2xml_interface.h"
#include "support/TempDir.h"
#include "test_paths.h"
#include "xml_interface.h"

// Bit 0 of the writers' flags: the form written to the client's log.
constexpr int kLoggedForm = 1;
// Bit 1: no "class_id"/"version"/"ObjectData" envelope.
constexpr int kNoEnvelope = 2;

// The module's request and response classes, by configured name: each
// saves, restores and clones its whole tree.
inline const char* const kRequestAndResponseClasses[] = {
    "Transaction",      "AuthRequest",      "RefundRequest",     "AuthResponse",      "RefundResponse",
    "AuthDealsRequest", "InfoRequest",      "InfoDealsResponse", "LinkRequest",       "ReplaceRequest",
    "DirectRequest",    "IssueDealRequest", "IssueDealResponse", "CardholderRequest", "TokenResponse"};

// A saved document's element, after its declaration.
inline std::string Element(const std::string& document)
{
    const size_t end = document.find("?>");
    return end == std::string::npos ? document : document.substr(end + 2);
}

// A hand-written document of the golden directory, without the blanks
// between its elements.
inline std::string Golden(const std::string& file)
{
    static const std::regex betweenTags(">\\s+<");
    const std::string text = test_support::ReadFile(std::string(MORVANE_GOLDEN_DIR) + "/" + file);
    return std::regex_replace(text.substr(0, text.find_last_not_of(" \n") + 1), betweenTags, "><");
}

class MorvaneXmlKit : public MorvaneKit
{
protected:
    // The object that the factory restores from text.
    ulmarsh::SI<ulmarsh::ISerializible2Xml> Restore(const std::string& text)
    {
        ulmarsh::SI<ulmarsh::IXml> xml = host.Create<ulmarsh::IXml>("XmlView");
        EXPECT_EQ(0, xml->LoadFromString(text.c_str()));
        ulmarsh::SI<ulmarsh::ISerializible2Xml> object;
        object.Attach(host.Factory()->RestoreObjectFromXml(xml.Get(), nullptr));
        return object;
    }
    // object's form as the factory saves it: the document with its
    // declaration, without blanks.
    std::string Save(const char* element, ulmarsh::ISerializible2Xml* object, int flags = 0)
    {
        ulmarsh::SI<ulmarsh::IXml> saved;
        saved.Attach(host.Factory()->SaveObjectToXml(element, object, flags));
        return saved.Get() != nullptr ? saved->GetXmlText(0) : "(not saved)";
    }
};
