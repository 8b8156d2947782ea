// libtessikstub.so.1: a stand-in core for the diagnostic tool's tests. Its
// one class answers "loyalty::IKestrin(1.11)"; Init, UnInit and LiteEcho
// return the configured results, and every call is logged on the logger
// "stub_kestrin" so that tests see what the tool did.
#include <unistd.h>

#include <string>
#include <type_traits>

#include "_log_client.h"
#include "kestrin_interface.h"
#include "object_ex.h"
#include "user_module.h"
#include "wrapper.h"

const ulmarsh::CModuleVersionInfo ulmarsh::thisModuleVersion = {1, 0, 1, __DATE__};

namespace loyalty {
namespace {

template <class Result>
Result NoAnswer()
{
    if constexpr (std::is_reference_v<Result>) {
        static std::remove_reference_t<Result> none{};
        return none;
    } else {
        return Result();
    }
}

// Every operation of the core interface answering 0, NULL or nothing, so
// that the stand-in states only the few the tool calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
class CKestrinDefaults : public IKestrin
{
public:
#define KESTRIN_OPERATION(result, name, parameters) \
    result name parameters override                 \
    {                                               \
        return NoAnswer<result>();                  \
    }
#include "kestrin_operations.def"
#undef KESTRIN_OPERATION
};
#pragma GCC diagnostic pop

}  // namespace
}  // namespace loyalty

namespace {

class CStubKestrin : public ulmarsh::CObjectEx, public ulmarsh::CInterfaceImpl<loyalty::CKestrinDefaults>
{
public:
    static constexpr const char* TypeId = STUB_KESTRIN_TYPE_ID;

    explicit CStubKestrin(ulmarsh::ISysObject* node)
        : CObjectEx(node),
          CInterfaceImpl<loyalty::CKestrinDefaults>(node),
          m_logger(log4cplus::Logger::getInstance("stub_kestrin"))
    {
        Log("created");
    }
    ~CStubKestrin() override { Log("destroyed"); }

    int SetConnectionString(const char* text) override { return Set("ConnectionString", text); }
    int SetConnectTimeout(int seconds) override { return Set("ConnectTimeout", std::to_string(seconds)); }
    int SetSendRecvTimeout(int seconds) override { return Set("SendRecvTimeout", std::to_string(seconds)); }
    int SetTerminal(const char* text) override
    {
        m_terminal = text;
        return Set("Terminal", text);
    }
    int SetPartnerID(const long long& id) override { return Set("PartnerID", std::to_string(id)); }
    int SetLocation(const char* text) override { return Set("Location", text); }
    int SetCertFilePath(const char* text) override { return Set("CertFilePath", text); }
    int SetKeyFilePath(const char* text) override { return Set("KeyFilePath", text); }
    // Passwords are never logged: only that one was set.
    int SetKeyPassword(const char*) override { return Set("KeyPassword", "***"); }
    int SetProxyHost(const char* text) override { return Set("ProxyHost", text); }
    int SetProxyPort(int port) override { return Set("ProxyPort", std::to_string(port)); }
    int SetProxyUserId(const char* text) override { return Set("ProxyUserId", text); }
    int SetProxyUserPassword(const char*) override { return Set("ProxyUserPass", "***"); }

    int Init() override { return Call("Init", "InitResult"); }
    int UnInit() override { return Call("UnInit", "UnInitResult"); }
    int LiteEcho() override
    {
        usleep(static_cast<useconds_t>(GetIntAttribute("EchoDelayMs", 0)) * 1000);
        return Call("LiteEcho", "EchoResult");
    }
    const char* GetErrorMessage(int code) override
    {
        m_message = "stub error " + std::to_string(code);
        return m_message.c_str();
    }
    // The configured detail of a failed Init.
    const char* GetLastErrorMessage(int code) override
    {
        return code < 0 && code == GetIntAttribute("InitResult", 0) ? GetAttribute("InitDetail", "") : "";
    }
    const char* GetVersion() override { return GetAttribute("Version", ""); }

private:
    void Log(const std::string& text) { m_logger.log(ulmarsh::LOG_INF, text); }
    int Set(const char* name, const std::string& value)
    {
        Log(std::string(name) + "=" + value);
        return 0;
    }
    // "<name> terminal <terminal>" logged; the configured result returned.
    int Call(const char* name, const char* result)
    {
        Log(std::string(name) + " terminal " + m_terminal);
        return GetIntAttribute(result, 0);
    }

    log4cplus::Logger m_logger;
    std::string m_terminal;
    std::string m_message;
};

class CStubModule : public ulmarsh::CUserModule
{
public:
    CStubModule() { AddClass<CStubKestrin>(); }
};

}  // namespace

QOR_MODULE_ENTRY(CStubModule)
