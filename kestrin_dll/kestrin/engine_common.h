// The codes, texts and small helpers the core's loyalty operations share.
#pragma once

#include <string>

namespace loyalty {
namespace engine {

constexpr int kKeptForLater = 1;
constexpr int kErrArgument = -590;
constexpr int kErrClosedCheque = -429;
constexpr int kErrDatabase = -598;
constexpr int kErrNotInitialised = -595;
constexpr int kErrNoBatchLoader = -592;
// Refused by the client's validation: as final as the centre's refusals.
constexpr int kErrValidation = -584;

constexpr const char* kNullArgument = "Обязательный параметр функции равен NULL";
constexpr const char* kNoTransaction = "Интерфейс ITransaction не поддеживается ";

// The name of mode flags in trace titles.
inline const char* ModeName(int flags) {
    switch (flags) {
        case 0: return "online или offline";
        case 1: return "принудительный offline";
        case 2: return "принудительный online";
        case 3: return "auto-commit offline";
        default: return "неизвестный режим";
    }
}

// The modes that keep the operation offline instead of sending it.
inline bool IsOfflineMode(int flags) { return flags == 1 || flags == 3; }

// The local time now as 14 digits, as the reversal columns hold it.
std::string Now();

}  // namespace engine
}  // namespace loyalty
