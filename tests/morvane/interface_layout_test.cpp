// The card mapper's and the validator's operations in the slots the
// cash-register program and the other modules call them by.
#include <string>
#include <vector>

#include "MorvaneKit.h"
#include "card_mapper_interface.h"
#include "support/CallBySlot.h"
#include "validator_interface.h"

using loyalty::ICardMapper;
using loyalty::IValidator;
using test_support::CallOperation;
using ulmarsh::SI;

namespace {

using InterfaceLayout = MorvaneKit;

TEST_F(InterfaceLayout, IdentifiersAreTheSystemsOwn) {
    EXPECT_STREQ("loyalty::ICardMapper", ICardMapper::IID);
    EXPECT_STREQ("loyalty::IValidator_V2", IValidator::IID);
}

TEST_F(InterfaceLayout, CardMapperAddsClearsMaps) {
    SI<ICardMapper> mapper = host.Create<ICardMapper>("CardMapper");
    ASSERT_TRUE(mapper.Get());
    char buffer[128] = "";
    EXPECT_EQ(1, CallOperation<int>(mapper.Get(), 0, "4"));
    EXPECT_TRUE(CallOperation<bool>(mapper.Get(), 2, "4111111111111111", 5, buffer));
    CallOperation<void>(mapper.Get(), 1);
    EXPECT_FALSE(CallOperation<bool>(mapper.Get(), 2, "4111111111111111", 5, buffer));
}

TEST_F(InterfaceLayout, ValidatorIntInt64StringDoubleDateTimeClientId) {
    SI<IValidator> validator = host.Create<IValidator>("Validator");
    ASSERT_TRUE(validator.Get());
    void* v = validator.Get();
    const int count = 201;
    const long long amount = -1;
    const double quantity = -1.0;
    EXPECT_FALSE(CallOperation<bool>(v, 0, "count_limit", &count));
    EXPECT_FALSE(CallOperation<bool>(v, 1, "amount", &amount));
    EXPECT_FALSE(CallOperation<bool>(v, 2, "currency", "64"));
    EXPECT_FALSE(CallOperation<bool>(v, 3, "quantity", &quantity));
    EXPECT_FALSE(CallOperation<bool>(v, 4, "dateTime", "2016"));
    EXPECT_FALSE(CallOperation<bool>(v, 5, "clientid", 0, "4111111111111111"));
    const std::string rules[] = {"count_limit", "amount", "currency", "quantity", "dateTime", "clientid"};
    const std::vector<std::string> lines = log.TextsAt(40000);
    ASSERT_EQ(6u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(std::string::npos, lines[i].find(rules[i])) << lines[i];
}

}  // namespace
