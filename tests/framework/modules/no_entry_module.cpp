// A library that is no module: it does not export query_interface.
extern "C" __attribute__((visibility("default"))) int not_a_module_entry()
{
    return 1;
}
