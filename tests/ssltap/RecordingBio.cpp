/*
 * Passes bytes through to the next BIO and keeps a copy of what moved. Read and Write call the
 * next BIO first, then append a step to the caller's Recording, which the BIO carries as its data
 * pointer. NewRecordingBio makes each BIO from one method table, built on first use.
 */
#include "RecordingBio.h"

namespace ssltap_test {

namespace {

void Add(BIO* bio, bool outbound, const char* data, size_t n)
{
    auto* recording = static_cast<Recording*>(BIO_get_data(bio));
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    recording->push_back(FuzzStep{outbound, false, Bytes(bytes, bytes + n)});
}

int Write(BIO* bio, const char* data, size_t n, size_t* written)
{
    BIO_clear_retry_flags(bio);
    const int ok = BIO_write_ex(BIO_next(bio), data, n, written);
    // A short write records only the bytes accepted, so a remainder sent later is not recorded
    // twice.
    if (ok == 1 && *written > 0) Add(bio, true, data, *written);
    // The caller sees only this BIO's flags: without the copy, a would-block below would look like
    // a failure.
    BIO_copy_next_retry(bio);
    return ok;
}

int Read(BIO* bio, char* data, size_t n, size_t* read)
{
    BIO_clear_retry_flags(bio);
    const int ok = BIO_read_ex(BIO_next(bio), data, n, read);
    if (ok == 1 && *read > 0) Add(bio, false, data, *read);
    BIO_copy_next_retry(bio);
    return ok;
}

long Control(BIO* bio, int command, long number, void* pointer)
{
    return BIO_next(bio) != nullptr ? BIO_ctrl(BIO_next(bio), command, number, pointer) : 0;
}

int Create(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* Method()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_FILTER, "recording filter");
        BIO_meth_set_write_ex(m, &Write);
        BIO_meth_set_read_ex(m, &Read);
        BIO_meth_set_ctrl(m, &Control);
        BIO_meth_set_create(m, &Create);
        return m;
    }();
    return method;
}

}  // namespace

BIO* NewRecordingBio(Recording* recording)
{
    BIO* bio = BIO_new(Method());
    if (bio != nullptr) BIO_set_data(bio, recording);
    return bio;
}

}  // namespace ssltap_test
