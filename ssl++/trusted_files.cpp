/*
 * Opens key and CA files through OpenKitEntryAt and loads CA certificates and CRLs into a store
 * from the opened descriptor. OpenTrustedFile reports failure in one of two strings: refusal for a
 * file that was judged and refused, why for one that gave no usable descriptor. AddCaFile turns
 * either into its cause, while JudgeCaFile passes on the refusal alone.
 */
#include "trusted_files.h"

#include "common/foreign_entry.h"
#include "common/printable_name.h"
#include "common/system_text.h"
#include "openssl_holder.h"
#include "ssl_exception.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

namespace sslpp {

bool OpenTrustedFile(const std::string& path, EntryName kind, KitEntry* entry, std::string* refusal, std::string* why)
{
    std::string problem;
    // With no problem text the reason comes from errno, so no call that could change errno may
    // come between the open and its use.
    if (!OpenKitEntryAt(path, kind, O_RDONLY, 0, entry, &problem)) {
        *why = problem.empty() ? ErrnoText(errno) : problem;
        return false;
    }
    if (entry->action == EntryAction::Refuse) {
        // Named as it is: a command for a link to it would leave it as it
        // is.
        char* real = realpath(path.c_str(), nullptr);
        *refusal = EntryLine(kind, real != nullptr ? real : path, entry->st, "");
        free(real);
        return false;
    }
    if (entry->fd >= 0) return true;
    *why = EntryProblem(entry->st, S_IFREG);
    return false;
}

bool JudgeCaFile(const std::string& path, EntryName kind, std::string* cause)
{
    KitEntry ca;
    std::string why;
    // An empty cause after a failed open means the file was not refused, which passes here. The
    // string must be empty on entry, since OpenTrustedFile does not clear it.
    return OpenTrustedFile(path, kind, &ca, cause, &why) || cause->empty();
}

bool AddCaFile(X509_STORE* store, const std::string& path, std::string* cause, EntryName kind)
{
    const std::string file = "Файл сертификатов CA " + PrintableName(path);
    KitEntry ca;
    std::string why;
    if (!OpenTrustedFile(path, kind, &ca, cause, &why)) {
        if (cause->empty()) *cause = file + " не открыт (" + why + ")";
        return false;
    }
    // BIO_NOCLOSE keeps the BIO from closing the descriptor; ca, declared earlier, outlives it.
    Holder<BIO, BIO_free_all> input(Created(BIO_new_fd(ca.fd, BIO_NOCLOSE)));
    // Drops older errors so that the text reported for a failed read belongs to this read.
    ERR_clear_error();
    Holder<STACK_OF(X509_INFO), FreeX509Infos> entries(PEM_X509_INFO_read_bio(input.get(), nullptr, nullptr, nullptr));
    if (!entries) {
        *cause = file + " не прочитан (" + GetOpensslErrorText() + ")";
        ERR_clear_error();
        return false;
    }
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(entries.get()); ++i) {
        const X509_INFO* entry = sk_X509_INFO_value(entries.get(), i);
        // A certificate or CRL the store holds already (an earlier Init's)
        // is added once.
        if (entry->x509 != nullptr && X509_STORE_add_cert(store, entry->x509) == 1) ++added;
        if (entry->crl != nullptr && X509_STORE_add_crl(store, entry->crl) == 1) ++added;
    }
    ERR_clear_error();
    // A PEM file holding just a private key parses into entries but leaves added at 0, and so
    // fails.
    if (added > 0) return true;
    *cause = file + " не содержит ни сертификата, ни списка отзыва в формате PEM";
    return false;
}

}  // namespace sslpp
