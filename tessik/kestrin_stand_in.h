// The core interface "loyalty::IKestrin(1.11)" as far as the diagnostic tool
// calls it: the operations it uses in their published slots, every other slot
// held by a placeholder so that the table keeps its layout.
//
// To be replaced by the core module's own header of loyalty::IKestrin once
// that lands; the operation numbers in the comments are the published ones
// (counted after the seven of ulmarsh::Interface, from 1).
#pragma once

#include "interface.h"

namespace loyalty {

#define KESTRIN_UNUSED(n) virtual void UnusedOperation##n() {}

class IKestrin : public ulmarsh::Interface {
public:
    static constexpr const char* IID = "loyalty::IKestrin(1.11)";

    // 1-19: object creation.
    KESTRIN_UNUSED(1) KESTRIN_UNUSED(2) KESTRIN_UNUSED(3) KESTRIN_UNUSED(4) KESTRIN_UNUSED(5)
    KESTRIN_UNUSED(6) KESTRIN_UNUSED(7) KESTRIN_UNUSED(8) KESTRIN_UNUSED(9) KESTRIN_UNUSED(10)
    KESTRIN_UNUSED(11) KESTRIN_UNUSED(12) KESTRIN_UNUSED(13) KESTRIN_UNUSED(14) KESTRIN_UNUSED(15)
    KESTRIN_UNUSED(16) KESTRIN_UNUSED(17) KESTRIN_UNUSED(18) KESTRIN_UNUSED(19)
    // 20-45: settings; every setter returns 0.
    virtual int SetConnectionString(const char* connectionString) = 0;  // 20
    KESTRIN_UNUSED(21)
    virtual int SetConnectTimeout(int seconds) = 0;  // 22
    KESTRIN_UNUSED(23)
    virtual int SetSendRecvTimeout(int seconds) = 0;  // 24
    KESTRIN_UNUSED(25)
    virtual int SetTerminal(const char* terminal) = 0;  // 26
    KESTRIN_UNUSED(27)
    virtual int SetPartnerID(const long long& partnerId) = 0;  // 28
    KESTRIN_UNUSED(29)
    virtual int SetLocation(const char* location) = 0;  // 30
    KESTRIN_UNUSED(31)
    virtual int SetCertFilePath(const char* path) = 0;  // 32
    KESTRIN_UNUSED(33)
    virtual int SetKeyFilePath(const char* path) = 0;  // 34
    KESTRIN_UNUSED(35)
    virtual int SetKeyPassword(const char* password) = 0;  // 36
    KESTRIN_UNUSED(37)
    virtual int SetProxyHost(const char* host) = 0;  // 38
    KESTRIN_UNUSED(39)
    virtual int SetProxyPort(int port) = 0;  // 40
    KESTRIN_UNUSED(41)
    virtual int SetProxyUserId(const char* user) = 0;  // 42
    KESTRIN_UNUSED(43)
    virtual int SetProxyUserPassword(const char* password) = 0;  // 44
    KESTRIN_UNUSED(45)
    // 46, 47: 0 or a negative code whose text GetErrorMessage gives.
    virtual int Init() = 0;
    virtual int UnInit() = 0;
    // 48-88: operations, upload control, SHA1.
    KESTRIN_UNUSED(48) KESTRIN_UNUSED(49) KESTRIN_UNUSED(50) KESTRIN_UNUSED(51) KESTRIN_UNUSED(52)
    KESTRIN_UNUSED(53) KESTRIN_UNUSED(54) KESTRIN_UNUSED(55) KESTRIN_UNUSED(56) KESTRIN_UNUSED(57)
    KESTRIN_UNUSED(58) KESTRIN_UNUSED(59) KESTRIN_UNUSED(60) KESTRIN_UNUSED(61) KESTRIN_UNUSED(62)
    KESTRIN_UNUSED(63) KESTRIN_UNUSED(64) KESTRIN_UNUSED(65) KESTRIN_UNUSED(66) KESTRIN_UNUSED(67)
    KESTRIN_UNUSED(68) KESTRIN_UNUSED(69) KESTRIN_UNUSED(70) KESTRIN_UNUSED(71) KESTRIN_UNUSED(72)
    KESTRIN_UNUSED(73) KESTRIN_UNUSED(74) KESTRIN_UNUSED(75) KESTRIN_UNUSED(76) KESTRIN_UNUSED(77)
    KESTRIN_UNUSED(78) KESTRIN_UNUSED(79) KESTRIN_UNUSED(80) KESTRIN_UNUSED(81) KESTRIN_UNUSED(82)
    KESTRIN_UNUSED(83) KESTRIN_UNUSED(84) KESTRIN_UNUSED(85) KESTRIN_UNUSED(86) KESTRIN_UNUSED(87)
    KESTRIN_UNUSED(88)
    // 89: the code's text without trailing blanks, full stops and line ends;
    // valid until the next call.
    virtual const char* GetErrorMessage(int code) = 0;
    KESTRIN_UNUSED(90)
    // 91: "major.minor.build.index", or "0.0.0.0 " and the reason.
    virtual const char* GetVersion() = 0;
    KESTRIN_UNUSED(92) KESTRIN_UNUSED(93) KESTRIN_UNUSED(94) KESTRIN_UNUSED(95) KESTRIN_UNUSED(96)
    KESTRIN_UNUSED(97) KESTRIN_UNUSED(98) KESTRIN_UNUSED(99) KESTRIN_UNUSED(100) KESTRIN_UNUSED(101)
    // 102: the light echo; 0 or a negative code.
    virtual int LiteEcho() = 0;

    ~IKestrin() override {}
};

#undef KESTRIN_UNUSED

}  // namespace loyalty
