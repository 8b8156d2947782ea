// Fuzz target of the compound configuration reader: the input is a
// configuration document whose "ref" elements are resolved against a
// directory holding two small files (one referring to the other) and against
// the document itself.
#include <cstddef>
#include <cstdint>

#include "FuzzKit.h"
#include "compaund_xml.h"
#include "support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An object, not a pointer: its directory goes when the program ends.
    static const test_support::CTempDir dir;
    static const bool written = [] {
        fuzz::QuietLog();
        dir.Write("common.xml",
                  "<common><objects><object name='a'/><object name='b'/></objects>"
                  "<ref file='other.xml' path='settings'/></common>");
        dir.Write("other.xml", "<other><settings x='1'><ref path='/common/objects'/></settings></other>");
        return true;
    }();
    static_cast<void>(written);
    const std::string text = fuzz::Text(data, size);
    ulmarsh::CCompaundXml document(dir.PathWithSlash().c_str());
    document.Parse(text.c_str());
    TiXmlPrinter printer;
    document.Accept(&printer);
    return 0;
}
