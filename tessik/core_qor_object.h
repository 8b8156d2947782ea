// CCoreQorObject: IQorObject forwarding to the core's "loyalty::IKestrin(1.11)".
#pragma once

#include "kestrin_interface.h"
#include "qor_object.h"
#include "smart_interface.h"

class CCoreQorObject : public IQorObject
{
public:
    std::string GetVersion() override;
    std::string GetErrorText(int code) override;
    std::string GetLastErrorText(int code) override;
    std::string CreationFailure() override;
    void SetTerminal(const char* terminal) override;
    void SetLocation(const char* location) override;
    void SetPartnerID(const char* partnerId) override;
    void SetConnectionString(const char* connectionString) override;
    void SetKeyFilePath(const char* path) override;
    void SetCertFilePath(const char* path) override;
    void SetKeyPassword(const char* password) override;
    void SetSendRecvTimeout(int seconds) override;
    void SetConnectTimeout(int seconds) override;
    void SetProxyHost(const char* host) override;
    void SetProxyPort(int port) override;
    void SetProxyUserId(const char* user) override;
    void SetProxyUserPassword(const char* password) override;
    int Init() override;
    int Finalize() override;
    int Echo() override;
    // Releases the held core, if any.
    ~CCoreQorObject() override {}

protected:
    // Empty until the derived class fills it; the operations throw -401
    // through the empty pointer.
    ulmarsh::SI<loyalty::IKestrin> m_core;
    // Why m_core stayed empty, for CreationFailure.
    std::string m_creationFailure;
};
