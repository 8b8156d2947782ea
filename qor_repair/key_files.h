// Key files as the kit's TLS library reads them, whatever their names.
#pragma once

#include <string>

namespace qor_repair {

// Whether data is a key file: PKCS#12 (DER, whole) or PEM (one block or
// more, each of which decodes, with what text the TLS library passes over
// between them). The kit names one others may read itself, and it holds no
// setting.
bool IsKeyFile(const std::string& data);

}  // namespace qor_repair
