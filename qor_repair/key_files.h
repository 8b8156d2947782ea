// Key files as the kit's TLS library reads them, whatever their names.
#pragma once

#include <string>
#include <vector>

namespace qor_repair {

// What a file holds of keys and certificates.
struct KeyMaterial
{
    // The file's data with what is a key or a certificate in it made blank,
    // as what holds no setting: all of it when it is PKCS#12 (DER, whole);
    // else each PEM block of a key, a certificate or their parameters (from
    // a line "-----BEGIN …-----" to its line "-----END …-----", which
    // decodes, with no header but an encrypted key's), every byte of it but
    // its line breaks made a space. Whatever else a file holds stays, at its
    // own lines, to be read as text.
    std::string text;
    // Where each private key starts (a PKCS#12 file's at 0): one user's
    // alone, encrypted or not.
    std::vector<size_t> privateKeys;
    // Whether it holds certificates (or their revocation lists) and white
    // space alone: what others may read of it is public.
    bool certificatesAlone = false;
    // Whether its blocks are certificates and revocation lists alone, one
    // or more, whatever text stands around them: what the TLS library reads
    // of a CA file, the text being RFC 7468's explanatory text ("subject=",
    // "Bag Attributes"), which it passes over.
    bool certificateBlocks = false;
};

KeyMaterial ReadKeyMaterial(const std::string& data);

}  // namespace qor_repair
