/*
 * Defines the locale names and expected texts, and switches the calling thread's locale for an
 * object's lifetime. As uselocale acts on the calling thread alone, the object must end on the
 * thread that made it.
 */
#include "ThreadLocale.h"

namespace test_support {

const char kToolLocale[] = "ru_RU.KOI8-R";
const char kHostLocale[] = "ru_RU.CP1251";

const char kKoi8rAccessDenied[] = "\xEF\xD4\xCB\xC1\xDA\xC1\xCE\xCF \xD7 \xC4\xCF\xD3\xD4\xD5\xD0\xC5";
const char kAccessDenied[] = "Отказано в доступе";

const char kNullInterfaceRussian[] = "попытка вызова метода для интерфейса равного NULL либо неверный тип объекта";

CThreadLocale::CThreadLocale(const char* name) : m_locale(newlocale(LC_ALL_MASK, name, nullptr))
{
    if (m_locale != nullptr) m_previous = uselocale(m_locale);
}

CThreadLocale::~CThreadLocale()
{
    if (m_locale == nullptr) return;
    // The thread must leave the locale before it is freed.
    uselocale(m_previous);
    freelocale(m_locale);
}

}  // namespace test_support
