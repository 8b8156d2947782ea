// The TLS library's process-wide set-up for the module's threads, from the
// module's class registration to its unregistration.
#pragma once

namespace sslpp {

// OpenSSL 3 locks itself (its locking and thread-identifier callbacks are
// gone), so what is left is the provider set: the legacy provider beside the
// default one, without which PKCS#12 files encrypted with RC2 or 3DES, as
// older tools write them, do not open. Calls nest: each Setup is matched by
// one Cleanup. Returns false when a provider cannot be loaded (the default
// one stays usable). Never calls OPENSSL_cleanup, which would end the
// library for the whole host.
bool SetupOpensslLocking();
void CleanupOpensslLocking();

}  // namespace sslpp
