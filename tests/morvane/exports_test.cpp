// The client module's export list: the shared gSOAP runtime finds the
// generated code's callbacks in the module, and nothing else leaks out.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "test_paths.h"

namespace {

class ExportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW: every symbol the runtime looks up by name must bind now.
        module_ = dlopen(QOR_EXPORTS_PROBE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (module_) dlclose(module_);
    }
    void* module_ = nullptr;
};

TEST_F(ExportsTest, RuntimeCallbacksAndTheEntryAreExported)
{
    const char* names[] = {"query_interface",
                           "namespaces",
                           "soap_getelement",
                           "soap_putelement",
                           "soap_dupelement",
                           "soap_delelement",
                           "soap_markelement",
                           "_Z13soap_getfaultP4soap",
                           "_Z17soap_fault_stringP4soap",
                           "_Z20soap_serializeheaderP4soap"};
    for (const char* name : names) EXPECT_NE(dlsym(module_, name), nullptr) << name;
    using Entry = const void* (*)(const char*);
    auto entry = reinterpret_cast<Entry>(dlsym(module_, "query_interface"));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry("x"), nullptr);  // the generated proxy runs inside the module
}

TEST_F(ExportsTest, NothingElseLeaksOut)
{
    const char* names[] = {"SoapLogPrintf",
                           "_Z12SoapLogWritePK13SoapLogTargetPKcm",
                           "_Z21RegisterSoapLogWriterP4soapP14ISoapLogWriter",
                           "http_get",
                           "soap_http_get_connect",
                           "_ZN7loyalty11CSoapClient17ResultOfSoapErrorEi"};
    for (const char* name : names) EXPECT_EQ(dlsym(module_, name), nullptr) << name;
}

}  // namespace
