// The tests' secrets and card data as constants (TestSecrets.def).
#pragma once

namespace test_support {

#define QOR_TEST_SECRET(name, value) constexpr const char* name = value;
#define QOR_TEST_CARD(name, value) constexpr const char* name = value;
#include "TestSecrets.def"
#undef QOR_TEST_SECRET
#undef QOR_TEST_CARD

}  // namespace test_support
