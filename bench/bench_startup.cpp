// Start-up and memory: a process that boots the framework and initialises the
// core against one that only dlopens the same libraries, the resident size
// after Init and after 10,000 stored operations, and the cost of a client
// TLS context with the system's default CA certificates.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <openssl/pkcs12.h>
#include <openssl/ssl.h>

#include <filesystem>

#include "BenchFigures.h"
#include "default_ca_certificates.h"
#include "CentreRig.h"
#include "RawDb.h"
#include "StoreRig.h"
#include "test_paths.h"
#include "TestCerts.h"

extern char** environ;

using namespace bench;

namespace {

// The libraries the core's Init loads: the framework, then its modules.
const char* const kLibraries[] = {"libulmarsh.so.1", "libkestrin.so.1", "libmorvane.so.1",
                                  "libsorbel.so.1",  "libfennow.so.1",  "libplinth.so.1"};

// Child: dlopens the libraries as the framework would; prints its size.
int LoadOnly()
{
    for (const char* name : kLibraries) {
        const std::string path = std::string(LIB_DIR) + "/" + name;
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) Fail(dlerror());
    }
    std::printf("%g\n", ResidentKib());
    return 0;
}

// The parts of the core's Init done bare: the store's file opened and its
// schema checked (the store's own script in a transaction), the client's
// PKCS#12 key read, and the TLS context built with it and the CA.
void InitPartsBare()
{
    char made[] = "/tmp/qor-bench-XXXXXX";
    if (mkdtemp(made) == nullptr) Fail("mkdtemp");
    const std::filesystem::path dir = made;
    {
        CRawDb db(dir / "qor.db3");
        db.CreateStoreSchema();
        if (db.Text(StoreSql("GetVersion")).empty()) Fail("no schema version");
    }
    std::filesystem::remove_all(dir);

    FILE* file = std::fopen(qor_test::CertFile("client.p12").c_str(), "rb");
    if (file == nullptr) Fail("no client.p12");
    PKCS12* p12 = d2i_PKCS12_fp(file, nullptr);
    std::fclose(file);
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    if (p12 == nullptr || PKCS12_parse(p12, qor_test::CertPassword().c_str(), &key, &cert, nullptr) != 1)
        Fail("cannot read client.p12");
    PKCS12_free(p12);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr || SSL_CTX_use_certificate(context, cert) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1 ||
        SSL_CTX_load_verify_locations(context, qor_test::CertFile("ca.pem").c_str(), nullptr) != 1)
        Fail("cannot build the TLS context");
    SSL_CTX_free(context);
    EVP_PKEY_free(key);
    X509_free(cert);
}

// Child: dlopens the libraries and does Init's parts bare.
int LoadAndParts()
{
    for (const char* name : kLibraries) {
        const std::string path = std::string(LIB_DIR) + "/" + name;
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) Fail(dlerror());
    }
    InitPartsBare();
    std::printf("%g\n", ResidentKib());
    return 0;
}

// Child: boots the framework and initialises the core; prints its size,
// then, after operations stored and completed one by one, its size again.
int Boot(int operations)
{
    ConfigureHostLog();
    CStoreRig rig(10000, 90, KeyAttributes());
    Core core = rig.OpenCore();
    Store store = rig.Open();
    std::printf("%g\n", ResidentKib());
    for (int i = 0; i < operations; ++i) {
        Operation operation = rig.MakeOperation("M-" + std::to_string(i), "NeedReverse", "MC-" + std::to_string(i));
        if (store->AddOperation(operation.Get(), 1) != 0) Fail("AddOperation failed");
        operation->SetStatus("Complete");
        if (store->UpdateOperation(operation.Get(), 0) != 0) Fail("UpdateOperation failed");
    }
    if (operations > 0) std::printf("%g\n", ResidentKib());
    return 0;
}

// Milliseconds to make contexts client TLS contexts, each given the system's
// default CA certificates in the way named (none: the floor, what a context
// costs in any case).
enum class DefaultTrust
{
    None,
    Kit,      // sslpp::AddDefaultCaCertificates: the default file parsed once
    OpenSsl,  // SSL_CTX_set_default_verify_paths: the default file parsed per context
};

double ClientContextsMs(int contexts, DefaultTrust trust)
{
    return Milliseconds([&] {
        for (int i = 0; i < contexts; ++i) {
            SSL_CTX* context = SSL_CTX_new(TLS_client_method());
            if (context == nullptr) Fail("cannot make a TLS context");
            if (trust == DefaultTrust::Kit && !sslpp::AddDefaultCaCertificates(SSL_CTX_get_cert_store(context)))
                Fail("cannot add the default CA certificates");
            if (trust == DefaultTrust::OpenSsl && SSL_CTX_set_default_verify_paths(context) != 1)
                Fail("cannot set the default verify paths");
            SSL_CTX_free(context);
        }
    });
}

struct ChildRun
{
    double ms = 0;
    double first = 0;   // the first size the child printed, KiB
    double second = 0;  // the second, when it printed one
};

// Runs this program with args and times it from spawn to exit.
ChildRun Spawn(const char* self, const std::string& mode, int operations)
{
    int out[2];
    if (pipe(out) != 0) Fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string count = std::to_string(operations);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode.c_str()), const_cast<char*>(count.c_str()),
                    nullptr};
    ChildRun run;
    pid_t pid = 0;
    std::string text;
    run.ms = Milliseconds([&] {
        if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) Fail("spawn");
        close(out[1]);
        char buffer[256];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("child " + mode + " failed");
    });
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    std::sscanf(text.c_str(), "%lf %lf", &run.first, &run.second);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "load") == 0) return LoadOnly();
    if (argc >= 3 && std::strcmp(argv[1], "boot") == 0) return Boot(std::atoi(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "parts") == 0) return LoadAndParts();

    const CRunSize size = CRunSize::FromArgs(argc, argv);
    const int starts = size.Pick(15, 1);
    const int operations = size.Pick(10000, 50);
    CFigure bootMs, loadMs, partsMs, bootKib, loadKib, afterKib, beforeKib;
    for (int i = 0; i < starts; ++i) {
        const ChildRun boot = Spawn(argv[0], "boot", 0);
        const ChildRun load = Spawn(argv[0], "load", 0);
        const ChildRun parts = Spawn(argv[0], "parts", 0);
        bootMs.Add(boot.ms);
        loadMs.Add(load.ms);
        partsMs.Add(parts.ms);
        bootKib.Add(boot.first);
        loadKib.Add(load.first);
    }
    for (int i = 0; i < size.runs; ++i) {
        const ChildRun work = Spawn(argv[0], "boot", operations);
        beforeKib.Add(work.first);
        afterKib.Add(work.second);
    }
    const int contexts = size.Pick(100, 2);
    CFigure kitContextsMs, bareContextsMs, openSslContextsMs;
    for (int i = 0; i < size.runs; ++i) {
        kitContextsMs.Add(ClientContextsMs(contexts, DefaultTrust::Kit));
        bareContextsMs.Add(ClientContextsMs(contexts, DefaultTrust::None));
        openSslContextsMs.Add(ClientContextsMs(contexts, DefaultTrust::OpenSsl));
    }
    PrintNote("TLS context: " + std::to_string(contexts) +
              " with SSL_CTX_set_default_verify_paths, the default CA file parsed for each: " +
              std::to_string(openSslContextsMs.Median()) + " ms");
    PrintRow("start-up: process start to a finished core Init", "ms", bootMs,
             "process start + dlopen of the same libraries", loadMs);
    PrintRow("start-up: process start to a finished core Init", "ms", bootMs,
             "the same + Init's parts bare: open+check store, read PKCS#12, build TLS context", partsMs);
    PrintRow("TLS context: " + std::to_string(contexts) + " new client contexts with the default CA certificates", "ms",
             kitContextsMs, "the same contexts without them", bareContextsMs);
    PrintRow("memory: resident after core Init", "KiB", bootKib, "resident after dlopen of the same libraries",
             loadKib);
    PrintRow("memory: resident after " + std::to_string(operations) + " operations", "KiB", afterKib,
             "resident after core Init, same process", beforeKib);
    return 0;
}
