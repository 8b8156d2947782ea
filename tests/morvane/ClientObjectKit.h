// The client object "BatchLoaderMorvane" of the real module with the
// loopback test centre started, over mutual TLS.
#pragma once

#include "CentreClient.h"
#include "MorvaneKit.h"
#include "TestCentre.h"
#include "TestCerts.h"
#include "morvane_interface.h"
#include "object_interface.h"

#include <string>

namespace qor_test {

class ClientObject : public MorvaneKit
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(centre_.Start()) << centre_.Error();
        client_ = host.Create<loyalty::IMorvane>("BatchLoaderMorvane");
        ASSERT_TRUE(client_.Get());
        profile_ = ulmarsh::SI<ulmarsh::IObject>(client_.Get())->GetEnvVar("profile", "", 3);
        ASSERT_FALSE(profile_.empty());
    }

    // The tests' one way of pointing a client at the centre.
    static void Configure(loyalty::IMorvane* client, const TestCentre& centre, const std::string& keyFile,
                          const std::string& password = CertPassword(), const std::string& certFile = "")
    {
        qor_test::Configure(client, centre, keyFile, password, certFile);
    }

    TestCentre centre_{{CertFile("server.pem"), "", CertFile("ca.pem")}};
    ulmarsh::SI<loyalty::IMorvane> client_;
    std::string profile_;
};

}  // namespace qor_test
