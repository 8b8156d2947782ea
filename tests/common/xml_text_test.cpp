// The stream form written straight into a string: byte for byte what
// TinyXML's own printer writes, for every kind of node and text.
#include "common/form_element.h"
#include "common/xml_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The expected text for AppendEncoded, taken from the library itself instead of being written out
// by hand.
std::string TinyXmlEncoded(const std::string& text)
{
    std::string out;
    TiXmlBase::EncodeString(text, &out);
    return out;
}

// TinyXML's stream operator prints without indentation or line breaks, which is the form
// AppendStreamForm has to match.
std::string TinyXmlStreamForm(const TiXmlNode& node)
{
    std::ostringstream stream;
    stream << node;
    return stream.str();
}

// The output starts with five characters that are cut off again. If AppendStreamForm replaced the
// text instead of adding to it, the cut would take part of the result and the comparison would
// fail.
std::string StreamForm(const TiXmlNode& node)
{
    std::string out = "kept:";
    xml_text::AppendStreamForm(node, out);
    return out.substr(5);
}

// Built once and shared by the encoding and printing tests. The order matters a little: two tests
// take the first three entries by index. The many forms of reference are there because TinyXML
// passes a hexadecimal one through but escapes the ampersand of a decimal one: &#x41; stays as it
// is, while &#65; becomes &amp;#65;.
const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = {
        "",
        "plain",
        "& < > \" '",
        "<tag attr=\"v\">&amp;</tag>",
        "a\"b'c",
        "only'apostrophes'",
        "\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0 \xe2\x84\x96 5",  // UTF-8 Cyrillic and a sign
        "\xc1\xd2\xd4",                                             // not UTF-8
        std::string("\x01\x02\t\n\r\x1f\x7f", 7),
        "&#x41;",
        "&#x41",
        "&#65;",
        "&#",
        "x&#",
        "&#x",
        "&#xZZ<>;tail",
        "a&#x3C;b&c",
        "&&#x;&",
        "& #x",
        "&amp;&lt;",
        "ends with &",
        "100% \\ {}",
    };
    return texts;
}

TEST(XmlText, TextsAreEncodedAsTinyXmlEncodesThem)
{
    for (const std::string& text : Texts()) {
        std::string out = "kept";
        xml_text::AppendEncoded(text, out);
        EXPECT_EQ("kept" + TinyXmlEncoded(text), out) << text;
    }
}

TEST(XmlText, RandomTextsAreEncodedAsTinyXmlEncodesThem)
{
    // Few distinct bytes, so that markup and references meet often.
    const std::string alphabet = std::string("&#x;<>\"'aA9\x01\n\xd0\x9a ", 16);
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(68);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 11, so the empty text comes up too.
        std::string text(random() % 12, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        std::string out;
        xml_text::AppendEncoded(text, out);
        // Ends the test at the first difference, which would otherwise be reported again and again
        // over 20000 rounds.
        ASSERT_EQ(TinyXmlEncoded(text), out) << text;
    }
}

TEST(XmlText, ElementsArePrintedAsTinyXmlPrintsThem)
{
    TiXmlDocument document;
    // LinkEndChild takes ownership of what it is given, so the document frees the whole tree and
    // nothing here is deleted by hand.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement* root = document.LinkEndChild(new TiXmlElement(""))->ToElement();
    for (size_t i = 0; i < Texts().size(); ++i)
        root->SetAttribute(("a" + std::to_string(i)).c_str(), Texts()[i].c_str());
    TiXmlElement* data = root->LinkEndChild(new TiXmlElement("ObjectData"))->ToElement();
    data->LinkEndChild(new TiXmlElement("empty"));
    TiXmlElement* items = data->LinkEndChild(new TiXmlElement("items"))->ToElement();
    for (int i = 0; i < 3; ++i) {
        TiXmlElement* item = items->LinkEndChild(new TiXmlElement("item"))->ToElement();
        item->SetAttribute("class_id", "{1-2}");
        item->SetAttribute("version", i);
        item->LinkEndChild(new TiXmlElement("ObjectData"))->ToElement()->SetAttribute("v", Texts()[i].c_str());
    }
    // A name TinyXML would not read back is still printed as it is.
    root->LinkEndChild(new TiXmlElement("\xd0\x9a<&>"))->ToElement()->SetAttribute("q\"<", "v");

    EXPECT_EQ(TinyXmlStreamForm(document), StreamForm(document));
    // Printing also starts from inside the tree, as an element with parents and siblings must come
    // out alone, without them.
    EXPECT_EQ(TinyXmlStreamForm(*data), StreamForm(*data));
    EXPECT_EQ(TinyXmlStreamForm(*items->FirstChild()), StreamForm(*items->FirstChild()));
}

TEST(XmlText, ParsedDocumentsArePrintedAsTinyXmlPrintsThem)
{
    // The rows cover what a tree built by hand above does not: comments, CDATA, unknown tags,
    // mixed text and declarations with some parts left out. The value x"y is there because TinyXML
    // puts a value holding a double quote between single quotes.
    const std::vector<std::string> documents = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><r a=\"1\" b='x\"y'/>",
        "<?xml version=\"1.0\"?><!-- note --><r><a>text &amp; more</a><b> one <c/> two </b></r>",
        "<r><![CDATA[<raw> & ]]></r>",
        "<r><a><![CDATA[x]]>y</a><!DOCTYPE x><?pi data?></r>",
        "<r>  spaced   text  </r>",
        "<r>&#x41;&#66;\xd0\x9a</r>",
        "<r/><s/>",
        "<?xml encoding='KOI8-R'?><r/>",
        "<?xml standalone=\"no\" version=\"1.1\"?><r/>",
    };
    for (const std::string& text : documents) {
        TiXmlDocument document;
        document.Parse(text.c_str());
        // A text that failed to parse could leave no root element, and the lines below dereference
        // it.
        ASSERT_FALSE(document.Error()) << text << ": " << document.ErrorDesc();
        EXPECT_EQ(TinyXmlStreamForm(document), StreamForm(document)) << text;
        EXPECT_EQ(TinyXmlStreamForm(*document.RootElement()), StreamForm(*document.RootElement())) << text;
    }
}

}  // namespace

namespace {

// A new TinyXML element holding what element holds.
std::unique_ptr<TiXmlElement> MakeTinyXml(const CFormElement& element)
{
    auto made = std::make_unique<TiXmlElement>(element.name.c_str());
    for (const auto& attribute : element.attributes)
        made->SetAttribute(attribute.first.c_str(), attribute.second.c_str());
    // Recursion keeps the children in order. Each finished child is released from its pointer
    // because LinkEndChild becomes its owner.
    for (const CFormElement& child : element.children) made->LinkEndChild(MakeTinyXml(child).release());
    return made;
}

// A plain form's element and document printed as TinyXML prints the same
// element, made from it, and a document holding it.
TEST(XmlText, PlainFormsArePrintedAsTinyXmlPrintsThem)
{
    CFormElement root;
    root.name = "OperationRequest";
    for (size_t i = 0; i < Texts().size(); ++i) root.SetAttribute(("a" + std::to_string(i)).c_str(), Texts()[i]);
    root.children.emplace_back();
    // This reference stays good only while root.children gains no further element.
    CFormElement& data = root.children.back();
    data.name = "ObjectData";
    // All three are made before any is filled, so the loop works on elements that no longer move.
    data.children.resize(3);
    for (size_t i = 0; i < data.children.size(); ++i) {
        data.children[i].name = i == 0 ? "empty" : "item";
        data.children[i].SetAttribute("v", Texts()[i]);
    }
    data.children.back().children.emplace_back();
    data.children.back().children.back().name = "\xd0\x9a<&>";

    std::unique_ptr<TiXmlElement> made = MakeTinyXml(root);
    std::string element;
    AppendStreamForm(root, element);
    // Has to come before made is released to the document below, which leaves the pointer empty.
    EXPECT_EQ(TinyXmlStreamForm(*made), element);

    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    document.LinkEndChild(made.release());
    // The form carries no declaration of its own, so PrintDocument has to write the same one that
    // is added to the TinyXML document here.
    EXPECT_EQ(TinyXmlStreamForm(document), PrintDocument(root));
}

}  // namespace
