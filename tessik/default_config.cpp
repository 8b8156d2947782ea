// The built-in application configuration and environment defaults that
// the diagnostic tool and liblinqor boot the framework with: the reference
// wiring of the kit. Placeholders take their values from the profile's
// env_vars.xml, which the framework creates from the second text.
#include "application.h"

#include <string>

namespace {

// Both clients check requests by the same rules and both stores open the
// same database: each element is written once.
const char* const kValidator = R"xml(        <object name="Validator" typeid="44C78D0E-E5A7-46e7-BB58-96E4B0DDBE8C">
          <config>
            <clientidtype min="1" max="9"/>
            <clientid>
              <track1 minlen="4" maxlen="76" format="ans"/>
              <track2 minlen="4" maxlen="37" format="ans"/>
              <track3 minlen="4" maxlen="104" format="ans"/>
              <barCode minlen="4" maxlen="128" format="ans"/>
              <pan minlen="4" maxlen="128" format="an"/>
              <hash minlen="4" maxlen="128" format="ans"/>
              <hashpan minlen="4" maxlen="128" format="an"/>
              <hashbin minlen="4" maxlen="128" format="an"/>
              <wyrdatasn minlen="19" maxlen="20" format="an"/>
              <wyrdataiso minlen="19" maxlen="19" format="n"/>
              <wyrdata minlen="4" maxlen="100" format="ans"/>
              <cardholder minlen="4" maxlen="100" format="an"/>
              <phone minlen="4" maxlen="30" format="ns"/>
            </clientid>
            <amount min="0" max="999999999999999999"/>
            <currency minlen="3" maxlen="3" format="n"/>
            <payMeans minlen="1" maxlen="1" format="a"/>
            <product minlen="1" maxlen="50" format="p"/>
            <quantity min="0" max="3.402823466e+38"/>
            <id minlen="1" maxlen="50" format="an"/>
            <terminal minlen="1" maxlen="100" format="ans"/>
            <location minlen="1" maxlen="50" format="ans"/>
            <partnerId min="1" max="999999999999999999"/>
            <extension_type minlen="1" maxlen="50" format="ans"/>
            <extension_param_name minlen="1" maxlen="256" format="ans"/>
            <extension_param_value minlen="0" maxlen="2000" format="ans"/>
            <dealid min="0" max="999999999999999999"/>
            <pnt_amount min="-999999999999999999" max="999999999999999999"/>
            <promoid min="0" max="999999999999999999"/>
            <count_limit min="1" max="200"/>
            <token maxlen="30" format="an"/>
            <purchaseid maxlen="50" format="an"/>
          </config>
        </object>
)xml";
// The store element, spliced into AppConfig twice: under "KestrinDbClient" and under
// "BatchLoaderDbClient". A change to dbpath, timeout or a query object's typeid therefore reaches
// both clients at once, while RowLimit and TimeLimit stand outside it, in each client's own
// config. The fragment must stay a complete element, with its closing tag and a final newline,
// because the text that follows each splice goes straight on with the client's config. {profile}
// is a placeholder too, but szDefaultEnvVars has no attribute of that name.
const char* const kQorDb = R"xml(        <object name="QorDb" typeid="3A3ACC73-C582-45c3-A793-D032CC627AD7">
          <object name="DataConnector" typeid="AB9199DE-BFD9-471e-885D-E419ED582528">
            <object name="SqlQueryInsert" typeid="9235FF45-82FB-4fc3-A40E-77AAE383435D"/>
            <object name="SqlQuerySelect" typeid="41340089-73AB-4c29-9BFD-9720DDE9D47E"/>
            <object name="SqlQuery" typeid="7226BD4D-23D2-4ac4-83C3-6431AC10BE86"/>
          </object>
          <config dbpath="{profile}base/qor.db3" timeout="60000" ResetOnInit="on" trace="on"/>
        </object>
)xml";

// The echo page's host and the certificate authority's names are neutral
// values of ours: deployments set EchoURL in env_vars.xml.
const std::string& AppConfig()
{
    // Joined once, on the first call, and kept for the rest of the program. The empty std::string
    // at the front makes each + a string concatenation, since two plain char pointers cannot be
    // added. The order of the pieces is the nesting of the XML: kValidator goes into "Morvane" and
    // again into "BatchLoaderMorvane", kQorDb into the two database clients, and each raw piece
    // resumes inside the element the previous one left open. Moving a splice moves the object to
    // another parent. The name "QOR" under "Factory" is the one CreateEmbeddedCore asks for, so
    // the two must change together.
    static const std::string text = std::string() +
                                    R"xml(<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<WYR_Config version="2.0">
  <common/>
  <module name="kestrin"/>
  <module name="morvane"/>
  <module name="sorbel"/>
  <module name="fennow"/>
  <object name="Factory">
    <object name="DefaultSocketWrapper" typeid="9C7E7ED7-2FC0-4711-8647-B08BA13B6F19" shared="true">
      <config buffering="on"/>
    </object>
    <object name="Fennow" typeid="38632B6D-5351-4322-AB88-002012E24D44" shared="true"/>
    <object name="SocketWrapper" typeid="9C7E7ED7-2FC0-4711-8647-B08BA13B6F19">
      <config buffering="on"/>
    </object>
    <object name="XmlView" typeid="81759927-5688-43fa-AD04-F738724D8BC4"/>
    <object name="Collection" typeid="99E157CF-FBF2-4ab3-9A4B-AFDCA831C1B0"/>
    <object name="StringCollection" typeid="716585B8-4D5E-4e17-BFC0-A0ED470D3A43"/>
    <object name="String" typeid="A5F38DBF-A217-42ed-A868-3CDAD913A6CF"/>
    <object name="StringPair" typeid="F75B8E47-D60D-4788-B977-A902CCA10FB7"/>
    <object name="WStringPair" typeid="52D4939C-EE81-49f9-AD96-809BF9A4F9B2"/>
    <object name="QOR" typeid="30CE320A-CCCC-40e4-A3A7-D786B409A19E">
      <object name="AuthDealsRequest" typeid="3ABFBFD3-51C0-4b24-8417-92B8E49A2164"/>
      <object name="InfoDealsResponse" typeid="1F5A02EA-BA38-49d1-ACE8-CA8CE0F46625"/>
      <object name="ChequeItem" typeid="BA6C3836-4947-46d4-993C-9776C87B2FD8"/>
      <object name="ChequeItemAttr" typeid="862CB627-3FA8-49fc-B4BE-2D324E97087C"/>
      <object name="PaymentItem" typeid="CF0E0EB3-2956-43f3-B54A-A53AA244AB8B"/>
      <object name="CardInfoItem" typeid="41877FB1-2C6C-4a50-9856-8837B6A2CFAC"/>
      <object name="FmtCardInfoItem" typeid="7B7D1FF3-9DAD-49d0-9849-FF63F9C6C35A"/>
      <object name="Extension" typeid="87A6EBA5-A7AA-4642-84BA-15E9584AF755"/>
      <object name="ExtensionParam" typeid="F75B8E47-D60D-4788-B977-A902CCA10FB7"/>
      <object name="Deal" typeid="ADB93B6C-6B79-47ea-8016-A023F41FC323"/>
      <object name="DealType" typeid="3047E925-A4CE-446c-8D8E-288FEA6C0D97"/>
      <object name="ConditionRule" typeid="94E49091-31CB-408a-85C1-57F6C6FE14E2"/>
      <object name="DiscountRule" typeid="0A3D3CD8-EE00-495d-8376-4C7533DC1F0E"/>
      <object name="Classifier" typeid="F75B8E47-D60D-4788-B977-A902CCA10FB7"/>
      <object name="ProductGroup" typeid="6D5C53F5-E90A-47ec-BB47-07822AAF1559"/>
      <object name="CalcParams" typeid="5D784F57-167E-4ca4-8E46-F08955A89E46"/>
      <object name="DirectRequest" typeid="A1795635-4C6B-4b0e-9CC3-42A4D076AA25"/>
      <object name="IssueDealRequest" typeid="F2EDB483-A5C7-4e11-8FE3-FB36F352A0EA"/>
      <object name="IssueDealResponse" typeid="60EDC962-C047-4798-B33C-242E4CBEE012"/>
      <object name="IssuedDeal" typeid="EE2E28CC-2FB6-4df9-B510-FBD25452D204"/>
      <object name="AuthResponse" typeid="04870779-BD0B-450f-9CAF-931C9B2E0589"/>
      <object name="AuthRequest" typeid="49896330-A117-4d0b-906F-479ADEB99295"/>
      <object name="InfoRequest" typeid="041C0E18-7BCF-4624-B2DB-43ACEF4C3E41"/>
      <object name="LinkRequest" typeid="3CA7E4CC-0A26-4579-A50A-3214CEC54B8C"/>
      <object name="ReplaceRequest" typeid="6152C8DC-56F7-4616-90F8-0C4086E870CA"/>
      <object name="Transaction" typeid="FF801474-2E2C-488e-BA4E-B7E7191D70D5"/>
      <object name="RefundRequest" typeid="4628B680-EAED-4bd5-9F1C-4140C0E0F621"/>
      <object name="RefundResponse" typeid="6DD030C0-4EAA-42a8-8AC1-80208F3C96AF"/>
      <object name="DbOperation" typeid="9AFA12E2-980A-414e-83FE-971407151616"/>
      <object name="AccStatementParams" typeid="3C0B6F7D-B8B1-4c5b-BBAA-55858F0770D6"/>
      <object name="AccStatementItem" typeid="400CE45E-DA25-4017-9892-7B70BF4DD3B8"/>
      <object name="OperSummaryItem" typeid="3A735164-A5EC-47e4-9AA4-1933CE613D01"/>
      <object name="CardholderRequest" typeid="773D8ABC-CD41-414c-A96D-1764B431484D"/>
      <object name="CardholderInfoItem" typeid="A3990670-5C8D-4214-9F21-0B9C49BACB1E"/>
      <object name="FormOptionsItem" typeid="05A72F03-7C94-4253-A928-968E34E060D0"/>
      <object name="EventItem" typeid="98A9D010-9C03-4f82-B4B9-DC2B09CACA42"/>
      <object name="TokenResponse" typeid="0EF0D78B-D382-4916-94AD-0443996E56AA"/>
      <object name="Authentication" typeid="33714C92-2FD0-4c99-91AB-65AA487269A4"/>
      <object name="ReverseResponse" typeid="414DECF7-DEB4-40b2-94DE-8FC254500295"/>
      <object name="Morvane" typeid="28BF73DB-9620-474e-B220-02DB89AC877C">
        <object name="SoapLogger" typeid="44CB1D34-C8C6-4b9d-BBED-444F8A2AFA46"/>
)xml" + kValidator + R"xml(        <object name="Win32Crypto" typeid="ADCA6ED9-8A25-424b-9221-87F2A67A3941">
          <config NweGpkPin="{NweGpkPin}"/>
        </object>
        <object name="CardMapper" typeid="C1303D11-A07D-40A3-925D-728774C23273">
          <config PanSHALen="10" BinSHALen="5"/>
        </object>
        <object name="SSLParser" typeid="A801220B-1238-426a-A6A1-457F5E24DB79">
          <config buffering="on"/>
        </object>
        <config EchoURL="{EchoURL:https://pc.loyalty.invalid:4443/ping.html}" UseCardMapper="1" LPCRequestTimeout="{LPCRequestTimeout}" MinCheckOnlinePeriod="{MinCheckOnlinePeriod}" MaxCheckOnlinePeriod="{MaxCheckOnlinePeriod}" PeriodStep="{PeriodStep}"/>
      </object>
      <object name="KestrinDbClient" typeid="9453BF2A-E846-4672-823A-9DDE68F13B5D">
)xml" + kQorDb + R"xml(        <config RowLimit="{RowLimit}" TimeLimit="{TimeLimit}"/>
      </object>
      <object name="BatchLoader" typeid="DEC7649A-C6B7-48cc-A4D4-7C5D6721A918">
        <object name="BatchLoaderMorvane" typeid="64422DDB-C47D-4718-BFCD-4DA4A5A091F8">
          <object name="SoapLogger" typeid="44CB1D34-C8C6-4b9d-BBED-444F8A2AFA46"/>
)xml" + kValidator + R"xml(          <object name="Win32Crypto" typeid="ADCA6ED9-8A25-424b-9221-87F2A67A3941">
            <config NweGpkPin="{NweGpkPin}"/>
          </object>
          <object name="SSLParser" typeid="A801220B-1238-426a-A6A1-457F5E24DB79">
            <config buffering="on"/>
          </object>
        </object>
        <object name="BatchLoaderDbClient" typeid="9453BF2A-E846-4672-823A-9DDE68F13B5D">
)xml" + kQorDb + R"xml(          <config RowLimit="{RowLimit}" TimeLimit="{TimeLimit}"/>
        </object>
      </object>
      <config BackgndFlushPeriod="{BackgndFlushPeriod}" FlushTimeout="{FlushTimeout}" CertFilePath="{CertFilePath}" ConnectTimeout="{ConnectTimeout}" ConnectionString="{ConnectionString}" KeyFilePath="{KeyFilePath}" Location="{Location}" KeyPassword="{KeyPassword}" SendRecvTimeout="{SendRecvTimeout}" CertSubjectName="{CertSubjectName}" CertIssuerName="{CertIssuerName}" Terminal="{Terminal}" ProxyHost="{ProxyHost}" ProxyPort="{ProxyPort}" ProxyUserId="{ProxyUserId}" ProxyUserPass="{ProxyUserPass}"/>
    </object>
    <object name="ChequeBuilder" typeid="8BF63749-2A93-4bd3-9593-1428FC6E5F08" shared="true">
      <object name="ChequeBuilder" typeid="08F91FB1-EEF1-49ab-BD11-E766C5B6379E">
        <object name="PythonObjectFactory" typeid="B8EADD3B-56BD-46eb-97EB-B699713E7070"/>
      </object>
      <config MemoryLimit="{PythonMemoryLimit}"/>
    </object>
  </object>
</WYR_Config>
)xml";
    // Returned by reference to the static string, whose buffer stays in place because nothing
    // modifies it. Returning a copy would leave szDefaultAppConfig pointing into a temporary
    // destroyed at the end of its own initialization.
    return text;
}

}  // namespace

// Set by running AppConfig while this source file's globals are initialized, not at compile time.
// C++ leaves the order between source files open, so a global elsewhere whose constructor reads
// this pointer may still find it null; code that runs from main on finds the full text. The two
// fragments AppConfig joins are pointers to literals and are ready before any such initialization.
// The pointer is good until the static string is destroyed at exit, so destructors of other
// globals should not count on it.
const char* const szDefaultAppConfig = AppConfig().c_str();

// A plain literal, so unlike szDefaultAppConfig it is ready before any constructor runs. Apart
// from Version, each attribute is named after a placeholder in AppConfig: ConnectTimeout="20" here
// is the value for {ConnectTimeout} in the config of "QOR". Renaming one side alone breaks that
// link. RowLimit and TimeLimit each feed two places, the configs of both database clients, so they
// cannot be set apart from here. PythonMemoryLimit is 8 * 1024 * 1024 = 8388608. EchoURL has no
// attribute here; its placeholder carries a text of its own after the colon.
const char* const szDefaultEnvVars = R"xml(<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<EnvVars Version="1.4" BackgndFlushPeriod="600" FlushTimeout="60" ConnectTimeout="20" SendRecvTimeout="20" ConnectionString="" Location="" Terminal="" CertSubjectName="" CertIssuerName="CN=Loyalty Test CA,O=Loyalty Centre,C=RU" CertFilePath="" KeyFilePath="" KeyPassword="" ProxyHost="" ProxyPort="" ProxyUserId="" ProxyUserPass="" TimeLimit="90" RowLimit="10000" LPCRequestTimeout="0" MinCheckOnlinePeriod="60" MaxCheckOnlinePeriod="1800" PeriodStep="10" PythonMemoryLimit="8388608"/>
)xml";
