// The configuration the tool's tests boot with: the stand-in core as "QOR",
// its results taken from the profile's env_vars.xml so that each test sets
// them. Replaces the built-in configuration in the test builds.
#include "application.h"

const char* const szDefaultAppConfig = R"xml(<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<WYR_Config version="2.0">
  <common/>
  <module name="tessikstub"/>
  <object name="Factory">
    <object name="QOR" typeid=")xml" STUB_KESTRIN_TYPE_ID R"xml(">
      <config Version="{StubVersion:1.17.2230.12345678}" InitResult="{StubInitResult:0}"
              UnInitResult="{StubUnInitResult:0}" EchoResult="{StubEchoResult:0}" EchoDelayMs="{StubEchoDelayMs:0}"
              InitDetail="{StubInitDetail:}"/>
    </object>
  </object>
</WYR_Config>
)xml";

const char* const szDefaultEnvVars = R"xml(<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>
<EnvVars Version="1.4"/>
)xml";
