/*
 * Adds a cheque list and account-statement parameters to the shared transaction data, and saves,
 * loads and checks the whole. The transaction base and the cheque helpers handle their own parts.
 * Saving and loading pass them the same XML node, whose current position decides where they write
 * or read, so an entered element must be left before the next is opened.
 */
#include "info_request.h"

#include <stdexcept>

#include "_log_client.h"
#include "boundary.h"

namespace loyalty {

namespace {

using ulmarsh::SI;

// Validate returns this pointer and the caller frees nothing, so it must stay static text.
const char* const kBadCountLimit = "Неверное значение CountLimit";

}  // namespace

CInfoRequest::CInfoRequest(ulmarsh::ISysObject* node)
    : CTransactionData(node),
      ulmarsh::CInterfaceImpl<IInfoRequest_1_10>(node),
      ulmarsh::CInterfaceImpl<IInfoRequest_1_8>(node),
      ulmarsh::CInterfaceImpl<IInfoRequest>(node),
      CPythonObjectImpl<IInfoRequest>(node, "loyalty::IInfoRequest *")
{
}

int CInfoRequest::OnCreate()
{
    if (!m_Cheque.Create("Collection", this)) return -1;
    m_AccStatementParams.Create("AccStatementParams", this);
    if (GetAccStatementParams() == nullptr) return -1;
    return CTransactionData::OnCreate();
}

void CInfoRequest::OnDestroy()
{
    m_AccStatementParams.Release();
    m_Cheque.Release();
    CTransactionData::OnDestroy();
}

int CInfoRequest::SaveToXml(ulmarsh::IXml* node, int flags)
{
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        xml.AddChild("Transaction");
        // The qualified name is needed: a plain SaveToXml would call this override again without
        // end.
        if (CTransactionData::SaveToXml(node, flags) < 0)
            throw std::runtime_error("ошибка при сохранении данных транзакции");
        xml.Parent();
        xml.AddChild("Cheque");
        if (SaveItemsToXml(node, flags) < 0) throw std::runtime_error("ошибка при сохранении данных чека");
        xml.Parent();
        xml.SetInt("GetAccStatement", GetGetAccStatement());
        SI<ulmarsh::ISerializible2Xml> params(GetAccStatementParams());
        if (params.Get() != nullptr) {
            xml.AddChild("AccStatementParams");
            if (params->SaveToXml(node, flags) < 0)
                throw std::runtime_error("ошибка при сохранении AccStatementParams");
            xml.Parent();
        }
        xml.SetString("Currency", GetCurrency());
        return 0;
    });
}

int CInfoRequest::LoadFromXml(ulmarsh::IXml* node)
{
    // Values are stored as they are read and this body undoes none: without "Cheque" the result is
    // -1, yet the transaction part has already been loaded.
    return ulmarsh::AtXmlBoundary(*this, node, [&](ulmarsh::CXmlNavigator& xml) {
        xml.EnterRequiredChild("Transaction");
        if (CTransactionData::LoadFromXml(node) < 0) throw std::runtime_error("ошибка при загрузке данных транзакции");
        xml.Parent();
        xml.EnterRequiredChild("Cheque");
        if (LoadItemsFromXml(node) < 0) throw std::runtime_error("ошибка при загрузке данных чека");
        xml.Parent();
        int getAccStatement = 0;
        xml.GetInt("GetAccStatement", &getAccStatement);
        SetGetAccStatement(getAccStatement);
        // The element is entered only when found, so the matching Parent stays inside this branch.
        if (xml.FirstChild("AccStatementParams")) {
            // The parameters may have been set to null since OnCreate; they are then made anew to
            // receive the element.
            if (GetAccStatementParams() == nullptr && !m_AccStatementParams.Create("AccStatementParams", this))
                throw std::runtime_error("ошибка при создании AccStatementParams");
            SI<ulmarsh::ISerializible2Xml> params(GetAccStatementParams());
            if (params.Get() != nullptr && params->LoadFromXml(node) < 0)
                throw std::runtime_error("ошибка при чтении AccStatementParams");
            xml.Parent();
        }
        const char* currency = xml.GetString("Currency");
        SetCurrency(currency != nullptr ? currency : "");
        return 0;
    });
}

const char* CInfoRequest::Validate(IValidator* validator)
{
    QOR_TRACE(trace, "Проверка данных запроса информации по карте");
    long long sum = 0;
    // The sum is an output ValidateItems requires; nothing here compares it.
    if (const char* failure = ValidateItems(validator, sum)) return failure;
    // With 0 the count limit is not checked at all; with 1 and null parameters the answer is
    // kBadCountLimit.
    if (GetGetAccStatement() != 0) {
        // A statement asked for without parameters has no count to allow.
        IAccStatementParams* params = GetAccStatementParams();
        if (params == nullptr) return kBadCountLimit;
        if (!ulmarsh::SI<IValidator>(validator)->ValidateInt("count_limit", &params->GetCountLimit()))
            return kBadCountLimit;
    }
    return CTransactionData::Validate(validator);
}

}  // namespace loyalty
