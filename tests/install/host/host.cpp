// Creates the kit's core through liblinqor.so.1, prints its version and
// gives it back. Exits 0 on success, 1 on any failure (said on stderr).
#include <qor/kestrin_interface.h>
#include <qor/linqor.h>

#include <cstdio>

int main()
{
    ulmarsh::Interface* qor = CreateQorEx(loyalty::IKestrin::IID);
    if (qor == nullptr) {
        std::fprintf(stderr, "CreateQorEx gave nothing\n");
        return 1;
    }
    const char* version = static_cast<loyalty::IKestrin*>(qor)->GetVersion();
    std::printf("QOR version: %s\n", version != nullptr ? version : "(none)");
    DeleteQor(qor);
    return version != nullptr ? 0 : 1;
}
