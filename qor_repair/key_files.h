// Key files as the kit's TLS library reads them, whatever their names.
#pragma once

#include <string>

namespace qor_repair {

// data with what is a key or a certificate in it made blank, as what holds
// no setting: all of it when it is PKCS#12 (DER, whole); else each PEM
// block of a key, a certificate or their parameters (from a line
// "-----BEGIN …-----" to its line "-----END …-----", which decodes, with
// no header but an encrypted key's), every byte of it but its line breaks
// made a space. Whatever else a file holds stays, at its own lines, to be
// read as text: a file is a key file only when it holds nothing else.
std::string WithoutKeys(const std::string& data);

}  // namespace qor_repair
