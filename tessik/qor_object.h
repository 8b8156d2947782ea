// IQorObject: the kit as the diagnostic tool drives it, wherever it comes from.
#pragma once

#include <string>

// Every operation throws ulmarsh::CException -401 when the wrapper holds no
// core. The setters drop the core's results; Init, Finalize and Echo return
// the core's (0 or more on success, else a code whose text GetErrorText
// gives). The slot order is the one published for this class.
class IQorObject
{
public:
    enum InterfaceType
    {
        Embedded = 0,
        Linqor = 1
    };

    virtual std::string GetVersion() = 0;
    virtual std::string GetErrorText(int code) = 0;
    // The detail of the last failure when it failed with code (the core's
    // GetLastErrorMessage), "" otherwise.
    virtual std::string GetLastErrorText(int code) = 0;
    // Why the kit holds no core, "" when it holds one: its operations then
    // throw -401.
    virtual std::string CreationFailure() = 0;
    virtual void SetTerminal(const char* terminal) = 0;
    virtual void SetLocation(const char* location) = 0;
    // A decimal text; one that is no number gives 0.
    virtual void SetPartnerID(const char* partnerId) = 0;
    virtual void SetConnectionString(const char* connectionString) = 0;
    virtual void SetKeyFilePath(const char* path) = 0;
    virtual void SetCertFilePath(const char* path) = 0;
    virtual void SetKeyPassword(const char* password) = 0;
    virtual void SetSendRecvTimeout(int seconds) = 0;
    virtual void SetConnectTimeout(int seconds) = 0;
    virtual void SetProxyHost(const char* host) = 0;
    virtual void SetProxyPort(int port) = 0;
    virtual void SetProxyUserId(const char* user) = 0;
    virtual void SetProxyUserPassword(const char* password) = 0;
    virtual int Init() = 0;
    virtual int Finalize() = 0;
    // The light echo.
    virtual int Echo() = 0;
    virtual ~IQorObject() {}
};
