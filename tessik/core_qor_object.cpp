/*
 * Forwards the kit's operations to the core held in m_core, which a derived class has to fill
 * first. Texts come back as std::string, so callers keep nothing that belongs to the core. The
 * setters drop the core's return code, while Init, Finalize and Echo hand it on for GetErrorText
 * to put into words. CreationFailure is the one method that does not go through the pointer, so it
 * can be asked of an empty object before anything else is called.
 */
#include "core_qor_object.h"

#include "common/text_or_empty.h"
#include "common/type_conv.h"

std::string CCoreQorObject::GetVersion()
{
    return TextOrEmpty(m_core->GetVersion());
}
std::string CCoreQorObject::GetErrorText(int code)
{
    // The core's text is valid only until its next call, so it leaves here as a string of its own.
    return TextOrEmpty(m_core->GetErrorMessage(code));
}
std::string CCoreQorObject::GetLastErrorText(int code)
{
    return TextOrEmpty(m_core->GetLastErrorMessage(code));
}
std::string CCoreQorObject::CreationFailure()
{
    // Get only looks at the pointer, where the arrow would throw on an empty one. With a core
    // present the answer is empty, which callers can read as "created".
    return m_core.Get() == nullptr ? m_creationFailure : std::string();
}
void CCoreQorObject::SetTerminal(const char* terminal)
{
    m_core->SetTerminal(terminal);
}
void CCoreQorObject::SetLocation(const char* location)
{
    m_core->SetLocation(location);
}
void CCoreQorObject::SetPartnerID(const char* partnerId)
{
    // The core takes the number by reference to a long long. The converted value is a temporary
    // that lives until this call returns.
    m_core->SetPartnerID(StringToInt64(partnerId));
}
void CCoreQorObject::SetConnectionString(const char* connectionString)
{
    m_core->SetConnectionString(connectionString);
}
void CCoreQorObject::SetKeyFilePath(const char* path)
{
    m_core->SetKeyFilePath(path);
}
void CCoreQorObject::SetCertFilePath(const char* path)
{
    m_core->SetCertFilePath(path);
}
void CCoreQorObject::SetKeyPassword(const char* password)
{
    m_core->SetKeyPassword(password);
}
void CCoreQorObject::SetSendRecvTimeout(int seconds)
{
    m_core->SetSendRecvTimeout(seconds);
}
void CCoreQorObject::SetConnectTimeout(int seconds)
{
    m_core->SetConnectTimeout(seconds);
}
void CCoreQorObject::SetProxyHost(const char* host)
{
    m_core->SetProxyHost(host);
}
void CCoreQorObject::SetProxyPort(int port)
{
    m_core->SetProxyPort(port);
}
void CCoreQorObject::SetProxyUserId(const char* user)
{
    m_core->SetProxyUserId(user);
}
void CCoreQorObject::SetProxyUserPassword(const char* password)
{
    m_core->SetProxyUserPassword(password);
}
int CCoreQorObject::Init()
{
    return m_core->Init();
}
int CCoreQorObject::Finalize()
{
    return m_core->UnInit();
}
int CCoreQorObject::Echo()
{
    return m_core->LiteEcho();
}
