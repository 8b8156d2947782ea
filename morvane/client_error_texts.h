// The processing-centre client's error texts.
#pragma once

namespace loyalty {

// The fixed text of a client result code (UTF-8, static), or NULL: the
// result list's own text first; else "Неизвестная ошибка ПЦ" for -999…-600 and
// -399…-100, "Ошибка SOAP" for -509…-460; else NULL.
const char* GetClientErrorText(int code);

}  // namespace loyalty
