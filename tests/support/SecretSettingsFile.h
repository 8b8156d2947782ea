// An env_vars.xml as a site may leave it: settings the kit does not know
// or takes for secrets (a card's PIN among them), a mistyped name, an old
// password in an element's text, a CDATA section, another element and a
// comment, each with its own value from TestSecrets.def, beside the known
// settings a test gives. No line may show any of these values.
#pragma once

#include <string>

#include "support/TestSecrets.h"

namespace test_support {

constexpr const char* kSecretSettingsValues[] = {
    kProxyPwdValue, kProxyUserPwdValue, kKeyPinValue, kPassphraseValue, kProxyTokenValue, kNweGpkPinValue,
    kTermnalValue,  kElementTextValue,  kCdataValue,  kChildPwdValue,   kCommentValue,
};

// The file's text, known being further attributes of its root
// (' EchoURL="…"').
inline std::string SecretSettingsText(const std::string& known)
{
    return std::string(
               "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
               "<!-- old KeyPassword=\"") +
           kCommentValue + "\" -->\n<EnvVars Version=\"1.4\"" + known + " ProxyPwd=\"" + kProxyPwdValue +
           "\" ProxyUserPwd=\"" + kProxyUserPwdValue + "\" KeyPin=\"" + kKeyPinValue + "\" Passphrase=\"" +
           kPassphraseValue + "\" ProxyToken=\"" + kProxyTokenValue + "\" NweGpkPin=\"" + kNweGpkPinValue +
           "\" Termnal=\"" + kTermnalValue + "\">\n  <KeyPassword>" + kElementTextValue +
           "</KeyPassword>\n  <![CDATA[" + kCdataValue + "]]>\n  <Proxy Pwd=\"" + kChildPwdValue + "\"/>\n</EnvVars>\n";
}

}  // namespace test_support
