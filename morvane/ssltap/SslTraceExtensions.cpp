#include "SslTraceExtensions.h"

#include "SslTraceHex.h"
#include "SslTraceNames.h"

namespace ssltap {

namespace {

constexpr unsigned kSignatureAlgorithms = 13;

}  // namespace

bool SslTraceSignatureAlgorithms(const SslTraceOutput& out, const uint8_t* data, size_t n) {
    SslTraceCursor c(data, n);
    uint32_t length = 0;
    if (!c.Number(out, "signature_algorithms", 2, length)) return false;
    const size_t fit = c.Fit(length);
    for (size_t i = 0; i + 1 < fit; i += 2)
        out.Print("              %s/%s\n", SignatureHashName(c.Here()[i]), SignatureAlgorithmName(c.Here()[i + 1]));
    if (fit < length) {
        c.ReportShort(out, "signature_algorithms", length);
        return false;
    }
    return true;
}

bool SslTraceExtensions(const SslTraceOutput& out, SslTraceCursor& c) {
    uint32_t listLength = 0;
    if (!c.Number(out, "extensions", 2, listLength)) return false;
    out.Print("            extensions[%d] = {\n", static_cast<int>(listLength));
    const size_t fit = c.Fit(listLength);
    SslTraceCursor list(c.Here(), fit);
    bool ok = true;
    long remaining = static_cast<long>(listLength);
    while (ok && remaining > 0 && !list.AtEnd()) {
        uint32_t type = 0;
        uint32_t length = 0;
        if (!list.Number(out, "extension type", 2, type) || !list.Number(out, "extension length", 2, length)) {
            ok = false;
            break;
        }
        out.Print("              extension type %s, length [%d]", ExtensionName(type).c_str(), static_cast<int>(length));
        const size_t have = list.Fit(length);
        if (length == 0) {
            out.Print("\n");
        } else {
            out.Print(" = {\n");
            if (type == kSignatureAlgorithms)
                SslTraceSignatureAlgorithms(out, list.Here(), have);
            else
                SslTraceHex(out, list.Here(), have);
            out.Print("              }\n");
        }
        if (have < length) {
            list.ReportShort(out, "extension", length);
            ok = false;
        }
        list.Skip(have);
        remaining -= 4 + static_cast<long>(length);
    }
    if (ok && fit < listLength) {
        c.ReportShort(out, "extensions", listLength);
        ok = false;
    }
    c.Skip(fit);
    out.Print("            }\n");
    return ok;
}

}  // namespace ssltap
