// What a cheque script sees of its objects, whose fields are made when it
// first reads them: the same values, names, order and errors as the objects'
// forms hold, read by real scripts in the module's interpreter, also by a
// script that keeps an object for a later call.
#include "FieldWriters.h"
#include "cheque_scripts.h"
#include "interpreter.h"
#include "script_object.h"

#include "DocumentFields.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using test_support::CTempDir;

namespace {

// A card whose form names properties as the kit's own ("xml",
// "interface_id", "type_name"), has an attribute and children of one name,
// repeated children, a nested object with a property "xml" and one of its
// own, and collections of objects and texts.
const char* const kCardXml =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<Card class_id='91A7E000-0000-4000-8000-000000000002' version='1'>"
    "<ObjectData pan='4276123456789012' holder='Иван Петров' xml='свой' interface_id='свой' type_name='свой' "
    "level='3' Line='атрибут'>"
    "<Favourite class_id='91A7E000-0000-4000-8000-000000000001' version='1'>"
    "<ObjectData name='Кофе' price='150' xml='вложенный'><Box k='v'/></ObjectData></Favourite>"
    "<Items><item class_id='91A7E000-0000-4000-8000-000000000001' version='1'><ObjectData name='Чай'/></item>"
    "<item class_id='91A7E000-0000-4000-8000-000000000001' version='1'><ObjectData name='Сок' price='120'/></item>"
    "</Items>"
    "<Texts><string value='один'/><string value='&amp; два'/></Texts>"
    "<Line n='1'/><Other/><Line n='2'/><Empty/>"
    "</ObjectData></Card>";

// The same card with other values, for a second call.
const char* const kOtherCardXml =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<Card class_id='91A7E000-0000-4000-8000-000000000002' version='1'>"
    "<ObjectData holder='Пётр Иванов'><Favourite class_id='91A7E000-0000-4000-8000-000000000001' version='1'>"
    "<ObjectData name='Чай'/></Favourite></ObjectData></Card>";

CScriptObject Card(const char* xml)
{
    CScriptObject card;
    card.interfaceId = "plinth_test::IProbeCard(1.0)";
    card.typeName = "plinth_test::IProbeCard *";
    EXPECT_TRUE(card.ReadXml(xml));
    return card;
}

// Writes every field of the request, nested ones included, in the order it
// lists them, reading each the first time here.
const char* const kDumpScript = QOR_TEST_FIELD_WRITERS
    "def Cheque(request, response, succeeded):\n"
    "    return _fields(request)\n";

class KitObjects : public ::testing::Test
{
protected:
    // Each test starts the interpreter afresh.
    void TearDown() override { CInterpreter::Instance().Shutdown(); }

    // Runs Cheque(request, None, True) of the script text; the built text,
    // else "<none>: " and the log line.
    std::string Run(const std::string& script, const CScriptObject* request)
    {
        const std::string path = dir.Write("script.py", script);
        CScriptResult result;
        std::string error;
        const bool ran = CInterpreter::Instance().Run(
            [&](CChequeScripts& scripts) { result = scripts.Build(path, "Cheque", request, nullptr, true); }, error);
        EXPECT_TRUE(ran) << error;
        return result.built ? result.text : "<none>: " + result.logText;
    }

    CTempDir dir;
};

// The fields of object as a name's last value replaces an earlier one in
// place, the kit's own names set last.
CScriptFields Expected(const CScriptObject& object)
{
    CScriptFields fields;
    CScriptValue xml;
    xml.text = object.Xml();
    CScriptValue interfaceId, typeName;
    interfaceId.text = object.interfaceId;
    typeName.text = object.typeName;
    CScriptFields all = object.ReadFields();
    all.emplace_back("interface_id", interfaceId);
    all.emplace_back("type_name", typeName);
    all.emplace_back("xml", xml);
    for (auto& field : all) {
        auto same = fields.begin();
        while (same != fields.end() && same->first != field.first) ++same;
        if (same != fields.end())
            same->second = std::move(field.second);
        else
            fields.push_back(std::move(field));
    }
    return fields;
}

TEST_F(KitObjects, FieldsReadFirstTimeAreTheFormsValuesInItsOrder)
{
    const CScriptObject card = Card(kCardXml);
    EXPECT_EQ(plinth_test::Dump(Expected(card)), Run(kDumpScript, &card));
    // The reference itself, by hand: the kit's names win over the form's in
    // the form's places, the children of a name over its attribute.
    EXPECT_EQ(0u, plinth_test::Dump(Expected(card))
                      .find("pan='4276123456789012';holder='Иван Петров';xml='<?xml version=\"1.0\" "));
    EXPECT_NE(std::string::npos,
              plinth_test::Dump(Expected(card))
                  .find("';interface_id='plinth_test::IProbeCard(1.0)';type_name='plinth_test::IProbeCard *';"
                        "level='3';Line=[{n='1';},{n='2';},];Favourite={name='Кофе';price='150';xml='вложенный';"
                        "Box={k='v';};};Items=[{name='Чай';},{name='Сок';price='120';},];Texts=['один','& два',];"
                        "Other={};Empty={};"));

    CScriptObject formless;
    formless.interfaceId = "plinth_test::IProbeOperation";
    formless.typeName = "plinth_test::IProbeOperation *";
    EXPECT_EQ("interface_id='plinth_test::IProbeOperation';type_name='plinth_test::IProbeOperation *';xml='';",
              Run(kDumpScript, &formless));
}

struct ReadCase
{
    const char* name;
    const char* body;  // of Cheque(r, response, succeeded)
    const char* expected;
    const char* last;  // when set, the text only begins with expected and ends
                       // with this (the lines between name the script's code)
};

void PrintTo(const ReadCase& read, std::ostream* out)
{
    *out << read.name;
}

const ReadCase kReads[] = {
    {"ReadTwiceIsTheSameObject",
     "    return str(all(a is b for a, b in [(r.pan, r.pan), (r.Favourite, r.Favourite), (r.Items, r.Items),\n"
     "        (r.Favourite.Box, r.Favourite.Box), (r.Items[1].name, r.Items[1].name), (r.Line, r.Line),\n"
     "        (r.xml, r.xml), (r.interface_id, r.interface_id)]))\n",
     "True", nullptr},
    {"ReadingChangesNoNamesNorTheirOrder",
     "    before = (repr(r), dir(r), r.__dir__(), repr(r.Favourite), dir(r.Items[0]))\n"
     "    for o in (r, r.Favourite, r.Items[0]):\n"
     "        for name in o.__dir__():\n"
     "            getattr(o, name)\n"
     "    after = (repr(r), dir(r), r.__dir__(), repr(r.Favourite), dir(r.Items[0]))\n"
     "    return str(before == after) + '|' + before[0] + '|' + ','.join(before[1]) + '|' + before[3]\n",
     "True|<KitObject pan, holder, xml, interface_id, type_name, level, Line, Favourite, Items, Texts, Other, Empty>|"
     "Empty,Favourite,Items,Line,Other,Texts,holder,interface_id,level,pan,type_name,xml|"
     "<KitObject name, price, xml, Box>",
     nullptr},
    {"KitNamesWinOverTheFormsButNotInNestedObjects",
     "    return '|'.join([r.interface_id, r.type_name, str(r.xml.startswith('<?xml')), r.Favourite.xml])\n",
     "plinth_test::IProbeCard(1.0)|plinth_test::IProbeCard *|True|вложенный", nullptr},
    {"MissingNamesAreAttributeErrors",
     "    try:\n"
     "        r.Favourite.balance\n"
     "    except AttributeError as e:\n"
     "        missing = str(e)\n"
     "    return '|'.join([missing, getattr(r, 'balance', 'нет'), str(hasattr(r.Items[0], 'price'))])\n",
     "balance|нет|False", nullptr},
    {"MissingNameTraceback", "    return r.Items[1].balance\n",
     "<none>: Ошибка: функция Cheque скрипта SCRIPT: AttributeError: balance\nTraceback (most recent call last):\n"
     "  File \"SCRIPT\", line 2, in Cheque\n",
     "\n  File \"<string>\", line 23, in __getattr__"},
    {"NestedObjectsAreReadOnly", "    r.Favourite.name = 'x'\n",
     "<none>: Ошибка: функция Cheque скрипта SCRIPT: AttributeError: объект только для чтения\n"
     "Traceback (most recent call last):\n  File \"SCRIPT\", line 2, in Cheque\n",
     "\n  File \"<string>\", line 26, in __setattr__"},
    {"UnreadFieldsCannotBeDeleted", "    del r.Texts\n",
     "<none>: Ошибка: функция Cheque скрипта SCRIPT: AttributeError: объект только для чтения\n"
     "Traceback (most recent call last):\n  File \"SCRIPT\", line 2, in Cheque\n",
     "\n  File \"<string>\", line 29, in __delattr__"},
};

class KitObjectReads : public KitObjects, public ::testing::WithParamInterface<ReadCase>
{};

TEST_P(KitObjectReads, GiveWhatTheyGaveWhenMadeAtOnce)
{
    const CScriptObject card = Card(kCardXml);
    std::string expected = GetParam().expected;
    const std::string path = dir / "script.py";
    for (size_t at = expected.find("SCRIPT"); at != std::string::npos; at = expected.find("SCRIPT", at))
        expected.replace(at, 6, path);
    const std::string text = Run(std::string("def Cheque(r, response, succeeded):\n") + GetParam().body, &card);
    if (GetParam().last == nullptr) {
        EXPECT_EQ(expected, text);
        return;
    }
    const std::string last = GetParam().last;
    EXPECT_EQ(expected, text.substr(0, expected.size())) << text;
    EXPECT_TRUE(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0) << text;
}

INSTANTIATE_TEST_SUITE_P(Plinth, KitObjectReads, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A script keeps the first call's request and reads it, unread till then, at
// the next call, after the kit dropped its own copy.
TEST_F(KitObjects, KeptObjectsReadTheirOwnValuesAtALaterCall)
{
    const char* const script =
        "kept = None\n"
        "def Cheque(r, response, succeeded):\n"
        "    global kept\n"
        "    if kept is None:\n"
        "        kept = r\n"
        "        return 'kept'\n"
        "    return '|'.join([kept.holder, r.holder, kept.Favourite.name, r.Favourite.name, kept.Items[1].name,\n"
        "                     str(kept.xml == r.xml), kept.xml])\n";
    std::string xml;
    {
        const CScriptObject first = Card(kCardXml);
        xml = first.Xml();
        EXPECT_EQ("kept", Run(script, &first));
    }
    const CScriptObject second = Card(kOtherCardXml);
    EXPECT_EQ("Иван Петров|Пётр Иванов|Кофе|Чай|Сок|False|" + xml, Run(script, &second));
}

}  // namespace
