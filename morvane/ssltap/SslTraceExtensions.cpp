/*
 * Prints a hello's extension list by walking it with a cursor bounded to the list, then giving the
 * contents of an extension a cursor or dump of their own. Errors return as false, after the opened
 * braces are closed.
 */
#include "SslTraceExtensions.h"

#include "SslTraceHex.h"
#include "SslTraceNames.h"

namespace ssltap {

namespace {

constexpr unsigned kSignatureAlgorithms = 13;

}  // namespace

bool SslTraceSignatureAlgorithms(const SslTraceOutput& out, const uint8_t* data, size_t n)
{
    SslTraceCursor c(data, n);
    uint32_t length = 0;
    if (!c.Number(out, "signature_algorithms", 2, length)) return false;
    return c.Field(out, "signature_algorithms", length, [&out](const uint8_t* pairs, size_t have) {
        // Stops before a lone last byte, so a list cut to 5 bytes prints the pairs at 0 and 2.
        for (size_t i = 0; i + 1 < have; i += 2)
            out.Print("              %s/%s\n", SignatureHashName(pairs[i]), SignatureAlgorithmName(pairs[i + 1]));
    });
}

bool SslTraceExtensions(const SslTraceOutput& out, SslTraceCursor& c)
{
    uint32_t listLength = 0;
    if (!c.Number(out, "extensions", 2, listLength)) return false;
    out.Print("            extensions[%d] = {\n", static_cast<int>(listLength));
    const bool ok = c.Walk(out, "extensions", listLength, [&out](SslTraceCursor& list) -> long {
        uint32_t type = 0;
        uint32_t length = 0;
        // Without both fields the start of the next extension is unknown, so -1 ends the walk.
        if (!list.Number(out, "extension type", 2, type) || !list.Number(out, "extension length", 2, length)) return -1;
        out.Print("              extension type %s, length [%d]", ExtensionName(type).c_str(),
                  static_cast<int>(length));
        const bool whole = list.Field(out, "extension", length, [&](const uint8_t* data, size_t n) {
            // Tests the declared length, so an extension whose contents are cut to nothing still
            // gets its braces.
            if (length == 0) {
                out.Print("\n");
                return;
            }
            out.Print(" = {\n");
            // A bad inner list does not stop the walk, since the extension's own length decides
            // where the next one starts.
            if (type == kSignatureAlgorithms)
                SslTraceSignatureAlgorithms(out, data, n);
            else
                SslTraceHex(out, data, n);
            out.Print("              }\n");
        });
        // The 4 counts the type and length fields: 10 bytes of contents use up 14 of the list.
        return whole ? 4 + static_cast<long>(length) : -1;
    });
    out.Print("            }\n");
    return ok;
}

}  // namespace ssltap
