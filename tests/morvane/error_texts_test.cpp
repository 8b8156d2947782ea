// The client's result codes: gSOAP errors to results, and results to texts.

#include "client_error_texts.h"
#include "soap_client.h"

#include <gtest/gtest.h>

#include <string>

namespace qor_test {
namespace {

using loyalty::CSoapClient;
using loyalty::GetClientErrorText;

// The rows pin single points of the translation, with both sides of its range edges: 49 and 50, 99
// and 100, 599 and 600. A code added to the translation needs a row here.
TEST(SoapErrorResultTest, EveryRuntimeCodeBecomesAClientCode)
{
    struct Row
    {
        int soapError;
        int result;
    };
    // Low positive codes keep their order, shifted down by 509: SOAP_CLI_FAULT is 1, so 1 - 509 =
    // -508, and 49 gives -460. Zero stays 0, and end of file, -1, shares -509 with the time-outs.
    // The no-data and method codes leave the shift to join the HTTP result -480, as do 100 to 599.
    const Row rows[] = {
        {SOAP_OK, 0},
        {SOAP_EOF, -509},
        {SOAP_CLI_FAULT, -508},
        {SOAP_SVR_FAULT, -507},
        {SOAP_NO_DATA, -480},
        {SOAP_GET_METHOD, -480},
        {SOAP_HTTP_METHOD, -480},
        {SOAP_TCP_ERROR, -481},
        {SOAP_HTTP_ERROR, -480},
        {SOAP_SSL_ERROR, -479},
        {49, -460},
        // Runtime codes that would otherwise pose as the factory's -459…-456
        // and -410.
        {50, -589},
        {53, -589},
        {99, -589},
        {100, -480},
        {200, -480},  // an answer cut short or holding neither answer nor fault
        {503, -480},
        {599, -480},
        {600, -589},
        {SOAP_STOP, -589},
        {-2, -589},
    };
    // EXPECT, not ASSERT, so one wrong row does not hide the others.
    for (const Row& row : rows)
        EXPECT_EQ(CSoapClient::ResultOfSoapError(row.soapError), row.result) << "gSOAP code " << row.soapError;
}

TEST(ClientErrorTextTest, TableTextsAndFallbacks)
{
    struct Row
    {
        int code;
        const char* text;  // NULL: no text
    };
    // Two bands fall back to a general text: -100 to -399 and -600 to -999. Thus -250 gets it,
    // while its neighbour -258 has its own. Between the bands a code without an entry, such as
    // -510, gives NULL.
    const Row rows[] = {
        {0, "OK"},
        {1, nullptr},
        {-1, nullptr},
        {-136, "Счет карты заблокирован. "},
        {-171, "Превышен лимит"},
        {-172, "Сервис временно недоступен"},
        {-258, "Неизвестный терминал (касса)."},
        {-250, "Неизвестная ошибка ПЦ"},
        {-100, "Неизвестная ошибка ПЦ"},
        {-99, nullptr},
        {-399, "Неизвестная ошибка ПЦ"},
        {-400, nullptr},
        {-401, "Попытка вызова интерфейса равного NULL либо неверный тип объекта"},
        {-459, nullptr},
        {-460, "Ошибка SOAP"},
        {-479, "Ошибка SSL"},
        {-480, "Ошибка HTTP"},
        {-481, "Истек таймаут при подключении к ПЦ. "},
        {-508, "Ошибка SOAP"},
        {-509, "Истек таймаут при ожидании ответа от ПЦ. "},
        {-510, nullptr},
        {-582, "Online подключения запрещены"},
        {-583, "Неверный адрес подключения к ПЦ (см. свойство ConnectionString). "},
        {-589, "Неизвестная ошибка SOAP"},
        {-599, nullptr},
        {-600, "Неизвестная ошибка ПЦ"},
        {-991, "Неизвестная ошибка ПЦ. Состояние счета не было изменено, отмена не требуется. "},
        {-996, "Внутренняя ошибка ПЦ. "},
        {-999, "Неизвестная ошибка ПЦ"},
        {-1000, nullptr},
    };
    for (const Row& row : rows) {
        const char* text = GetClientErrorText(row.code);
        // NULL means no text and differs from an empty one. EXPECT_STREQ compares characters, not
        // addresses.
        if (row.text == nullptr)
            EXPECT_EQ(text, nullptr) << "code " << row.code;
        else
            EXPECT_STREQ(text, row.text) << "code " << row.code;
    }
}

// Every code a translated gSOAP error can give has a text.
TEST(ClientErrorTextTest, EveryTranslatedCodeHasAText)
{
    // The sweep passes both ends of the HTTP range and SOAP_STOP (1000).
    for (int soapError = -2; soapError < 1300; ++soapError)
        EXPECT_NE(GetClientErrorText(CSoapClient::ResultOfSoapError(soapError)), nullptr) << "gSOAP code " << soapError;
}

}  // namespace
}  // namespace qor_test
