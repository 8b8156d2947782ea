// A library with a module entry that answers nothing and no version variables.
namespace ulmarsh {
class Interface;
}

extern "C" __attribute__((visibility("default"))) ulmarsh::Interface* query_interface(const char*)
{
    return nullptr;
}
