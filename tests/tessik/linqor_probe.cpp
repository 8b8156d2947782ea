// Opens the kit's C library as the tool's CreateQorObject does and prints
// the text of its failure, or "opened". The no-framework test starts it
// with a library path of its own, which a test program cannot give itself
// once started.
#include <cstdio>
#include <stdexcept>

#include "create_qor_object.h"

int main()
{
    try {
        CreateQorObject(IQorObject::Linqor);
        std::puts("opened");
    } catch (const std::runtime_error& error) {
        std::puts(error.what());
    }
    return 0;
}
