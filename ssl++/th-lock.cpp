#include "th-lock.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <mutex>

namespace sslpp {

namespace {

std::mutex providers_mutex;
int setups = 0;
OSSL_PROVIDER* default_provider = nullptr;
OSSL_PROVIDER* legacy_provider = nullptr;

}  // namespace

bool SetupOpensslLocking()
{
    std::lock_guard<std::mutex> lock(providers_mutex);
    if (setups++ == 0) {
        // Loading any provider explicitly stops the default one from being
        // loaded on demand: load it first. The legacy one's module from the
        // library's own directory, never from OPENSSL_MODULES's.
        OSSL_PROVIDER_set_default_search_path(nullptr, OPENSSL_info(OPENSSL_INFO_MODULES_DIR));
        default_provider = OSSL_PROVIDER_load(nullptr, "default");
        legacy_provider = OSSL_PROVIDER_load(nullptr, "legacy");
    }
    return default_provider != nullptr && legacy_provider != nullptr;
}

void CleanupOpensslLocking()
{
    std::lock_guard<std::mutex> lock(providers_mutex);
    if (setups == 0 || --setups > 0) return;
    if (legacy_provider) OSSL_PROVIDER_unload(legacy_provider);
    if (default_provider) OSSL_PROVIDER_unload(default_provider);
    legacy_provider = default_provider = nullptr;
}

}  // namespace sslpp
