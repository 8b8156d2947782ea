// The batch uploader's packet-length choice: bucket bounds, probabilities
// from the statistics, draws chosen or from a fixed seed, and BatchLimit.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <stdexcept>

#include "packet_length_choice.h"
#include "log_levels.h"
#include "support/LogCapture.h"

namespace {

using loyalty::CPacketLengthChoice;

// Checks how a packet length is chosen, step by step: lengths 1 to 100 are split into buckets, a
// random draw picks a bucket by its weighted share, a second draw picks a length inside it, and
// the batch limit cuts the result. Success counts and the last time measurement live in the
// chooser object, so each test builds its own.
constexpr int kBuckets = CPacketLengthChoice::kBucketCount;

// Passed to the constructor uncalled: the chooser takes a callable that returns a logger, not a
// logger.
log4cplus::Logger TestLogger()
{
    return log4cplus::Logger::getInstance("PacketLengthTest");
}

// Hands out the draws a test chose, then fails the test when asked for more.
struct ChosenDraws
{
    // Taken from the front, so a test lists draws in the order of use: first the bucket's, then
    // the length's.
    std::deque<uint32_t> values;
    uint32_t operator()()
    {
        if (values.empty()) {
            ADD_FAILURE() << "more draws than chosen";
            return 0;
        }
        const uint32_t value = values.front();
        values.pop_front();
        return value;
    }
};

// The chooser's callable shares ownership of the draws, so a test can refill them through its own
// pointer between two choices of the same chooser.
CPacketLengthChoice WithDraws(std::shared_ptr<ChosenDraws> draws)
{
    return CPacketLengthChoice(TestLogger, [draws] { return (*draws)(); });
}

TEST(PacketLengthChoice, BucketsAndTheirMiddles)
{
    const int middles[kBuckets] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 16, 21, 28, 37, 49, 66, 88};
    int sum = 0;
    for (int i = 0; i < kBuckets; ++i) {
        EXPECT_EQ(middles[i], CPacketLengthChoice::BucketMiddle(i)) << "bucket " << i;
        sum += CPacketLengthChoice::BucketMiddle(i);
    }
    // This sum is the divisor of every bucket's probability while there are no statistics.
    EXPECT_EQ(354, sum);
    // Bucket 7 covers 8 to 10, so its middle is 9; bucket 15 covers 76 to 100, with middle 88.
    EXPECT_EQ(8, CPacketLengthChoice::BucketLowerBound(7));
    EXPECT_EQ(3, CPacketLengthChoice::BucketWidth(7));
    EXPECT_EQ(76, CPacketLengthChoice::BucketLowerBound(15));
    EXPECT_EQ(25, CPacketLengthChoice::BucketWidth(15));
}

TEST(PacketLengthChoice, FindBucketAtTheBoundsAndOutOfRange)
{
    const struct
    {
        int length;
        int bucket;
    } rows[] = {{1, 0}, {7, 6}, {8, 7}, {10, 7}, {11, 8}, {13, 8}, {75, 14}, {76, 15}, {100, 15}};
    for (const auto& row : rows)
        EXPECT_EQ(row.bucket, CPacketLengthChoice::FindBucket(row.length)) << "length " << row.length;

    for (int length : {0, -1, 101, 1000}) {
        // Caught by hand because the message is checked as well as the type.
        try {
            CPacketLengthChoice::FindBucket(length);
            ADD_FAILURE() << "length " << length << " found a bucket";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("wrong packet len", e.what());
        }
    }
    CPacketLengthChoice choice(TestLogger);
    EXPECT_THROW(choice.CountPacketSuccess(101), std::runtime_error);
    EXPECT_THROW(choice.CountPacketFailure(0), std::runtime_error);
}

TEST(PacketLengthChoice, ProbabilitiesFollowMiddlesAndSmoothedSuccess)
{
    CPacketLengthChoice choice(TestLogger);
    // Without counts every weight is 1, so a bucket's share is its middle over 354: 1/354 is about
    // 0.0028 and 88/354 about 0.2486.
    std::array<double, kBuckets> p = choice.ComputeBucketProbabilities();
    for (int i = 0; i < kBuckets; ++i)
        EXPECT_DOUBLE_EQ(CPacketLengthChoice::BucketMiddle(i) / 354.0, p[i]) << "bucket " << i;
    EXPECT_NEAR(0.0028, p[0], 0.00005);
    EXPECT_NEAR(0.2486, p[15], 0.00005);

    // [11..13]: 3 of 4 packets went through; [76..100]: none of 2.
    for (int i = 0; i < 3; ++i) choice.CountPacketSuccess(12);
    choice.CountPacketFailure(11);
    choice.CountPacketFailure(80);
    choice.CountPacketFailure(100);
    // The weight is (successes + 1) / (counted + 1): 3 of 4 gives 4/5, and 0 of 2 gives 1/3. The
    // added ones keep a bucket that has only failed from dropping to zero and never being tried
    // again.
    EXPECT_DOUBLE_EQ(4.0 / 5.0, choice.BucketWeight(8));
    EXPECT_DOUBLE_EQ(1.0 / 3.0, choice.BucketWeight(15));
    EXPECT_EQ(3, choice.GetPacketStat(8).successes);
    EXPECT_EQ(4, choice.GetPacketStat(8).counted);

    // Buckets 8 and 15 leave the sum with their full middles and return weighted, giving about
    // 292.93. Bucket 0 has no counts, yet its share grows, since the divisor shrank.
    const double sum = 354.0 - 12 - 88 + 12 * 0.8 + 88 / 3.0;
    p = choice.ComputeBucketProbabilities();
    EXPECT_DOUBLE_EQ(12 * 0.8 / sum, p[8]);
    EXPECT_DOUBLE_EQ(88 / 3.0 / sum, p[15]);
    EXPECT_DOUBLE_EQ(1 / sum, p[0]);
}

TEST(PacketLengthChoice, ChosenDrawsPickTheirBucketsAndTheLimitCaps)
{
    test_support::CLogCapture log;
    auto draws = std::make_shared<ChosenDraws>();

    // 0 takes [1..1], whose single length needs no second draw.
    draws->values = {0};
    CPacketLengthChoice choice = WithDraws(draws);
    EXPECT_EQ(1, choice.ChoosePacketLength());
    EXPECT_EQ(1, log.Count("Выбранный интервал 0 [1 .. 1]", ulmarsh::LOG_INF));

    // The largest draw passes every bucket before the last, whatever the
    // rounding of the sums leaves of it.
    draws->values = {0xFFFFFFFFu, 7};
    // The second draw is reduced modulo the bucket's width of 25: 7 stays 7, giving 83, while
    // 25024 below leaves 24, giving the top length 100.
    EXPECT_EQ(76 + 7, choice.ChoosePacketLength());
    EXPECT_EQ(1, log.Count("Выбранный интервал 15 [76 .. 100]", ulmarsh::LOG_INF));
    draws->values = {0xFFFFFFFFu, 24 + 25 * 1000};
    EXPECT_EQ(100, choice.ChoosePacketLength());

    // A draw just past the first bucket's share lands in the second.
    const uint32_t pastFirst = static_cast<uint32_t>(std::ceil(1.0 / 354 * 4294967295.0)) + 1;
    draws->values = {pastFirst};
    EXPECT_EQ(2, choice.ChoosePacketLength());

    // 100 seconds at 2 seconds per operation would fit 50 operations; the limit is half of that,
    // 25.
    choice.UpdateBatchLimit(100, 2.0);
    ASSERT_EQ(25, choice.GetBatchLimit());
    draws->values = {0xFFFFFFFFu, 4};  // 80
    EXPECT_EQ(25, choice.ChoosePacketLength());
    EXPECT_EQ(1, log.Count("Длину пакета ограничивает BatchLimit = 25", ulmarsh::LOG_INF));
    EXPECT_EQ(1, log.Count("Выбрана длина пакета 25", ulmarsh::LOG_INF));
    // The limit is applied after both draws: 80 was drawn in full, then cut to 25.
    EXPECT_TRUE(draws->values.empty());
}

// Over many draws from a fixed seed each bucket comes up about as often as
// its probability says, with the statistics skewed so that the weights count.
TEST(PacketLengthChoice, FrequenciesFromAFixedSeedFollowTheProbabilities)
{
    // A logger of its own, since loggers are shared by name across the process and switching off
    // "PacketLengthTest" would silence the other tests.
    log4cplus::Logger quiet = log4cplus::Logger::getInstance("PacketLengthTest.quiet");
    quiet.setLogLevel(log4cplus::OFF_LOG_LEVEL);
    std::mt19937 generator(20260105);
    // The generator is captured by reference and declared first, so it outlives the chooser.
    CPacketLengthChoice choice([quiet] { return quiet; }, [&generator] { return static_cast<uint32_t>(generator()); });
    // Five failures cut the last bucket's weight to 1/6, so 88 counts as about 14.67. The single
    // success leaves its bucket at 2/2 = 1.
    for (int i = 0; i < 5; ++i) choice.CountPacketFailure(90);
    choice.CountPacketSuccess(30);
    const std::array<double, kBuckets> p = choice.ComputeBucketProbabilities();

    constexpr int kDraws = 100000;
    // About five standard deviations of the largest share's frequency.
    constexpr double kTolerance = 0.007;
    std::array<int, kBuckets> seen{};
    for (int i = 0; i < kDraws; ++i) {
        const int length = choice.ChoosePacketLength();
        ASSERT_GE(length, 1);
        ASSERT_LE(length, 100);
        ++seen[CPacketLengthChoice::FindBucket(length)];
    }
    for (int i = 0; i < kBuckets; ++i)
        EXPECT_NEAR(p[i], static_cast<double>(seen[i]) / kDraws, kTolerance) << "bucket " << i;
}

TEST(PacketLengthChoice, BatchLimitFromTheTimeLeft)
{
    // The steps share one chooser and their order matters: 60 seconds with no new measurement
    // still uses 2.0, giving 60 / 2 / 2 = 15.
    const struct
    {
        int remaining;
        double secondsPerOp;
        int limit;
    } steps[] = {
        {50, 0.0, 100},                   // no measurement yet
        {100, 2.0, 25},   {60, 0.0, 15},  // a later 0.0 keeps the last measurement
        {3, 2.0, 1},                      // 0 raised to 1
        {-5, 0.0, 1},                     // the deadline already passed
        {1000, 0.5, 100},                 // 1000 lowered to 100
        {99, 0.5, 99},
    };
    CPacketLengthChoice choice(TestLogger);
    for (const auto& step : steps) {
        choice.UpdateBatchLimit(step.remaining, step.secondsPerOp);
        EXPECT_EQ(step.limit, choice.GetBatchLimit()) << step.remaining << " s left, " << step.secondsPerOp << " s/op";
    }
    EXPECT_DOUBLE_EQ(0.5, choice.GetSecondsPerOperation());
}

TEST(PacketLengthChoice, ForecastLogsEveryBucket)
{
    test_support::CLogCapture log;
    CPacketLengthChoice choice(TestLogger);
    choice.CountPacketSuccess(9);
    choice.CountPacketFailure(9);
    choice.LogPacketForecast();
    EXPECT_EQ(kBuckets, log.Count("вероятность", ulmarsh::LOG_INF));
    EXPECT_EQ(1, log.Count("[8 .. 10] total 2 success 1 errors 1 вероятность", ulmarsh::LOG_INF));
    // One success in two gives bucket 7 the weight 2/3, so the sum falls from 354 to 351 and this
    // share rises from 24.86 to 25.07 percent.
    EXPECT_EQ(1, log.Count("[76 .. 100] total 0 success 0 errors 0 вероятность 25.", ulmarsh::LOG_INF));
}

}  // namespace
