// The texts and small helpers the core's loyalty operations share.
#pragma once

#include <string>

#include "common/date_time_text.h"
#include "common/result_codes.h"

namespace loyalty {
namespace engine {

constexpr const char* kNullArgument = "Обязательный параметр функции равен NULL";
constexpr const char* kNoTransaction = "Интерфейс ITransaction не поддеживается ";

// The name of mode flags in trace titles.
inline const char* ModeName(int flags)
{
    switch (flags) {
        case 0:
            return "online или offline";
        case 1:
            return "принудительный offline";
        case 2:
            return "принудительный online";
        case 3:
            return "auto-commit offline";
        default:
            return "неизвестный режим";
    }
}

// The modes that keep the operation offline instead of sending it.
inline bool IsOfflineMode(int flags)
{
    return flags == 1 || flags == 3;
}

}  // namespace engine
}  // namespace loyalty
