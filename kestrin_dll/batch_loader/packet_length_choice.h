// CPacketLengthChoice: how many stored operations the batch uploader puts
// into its next packet, learnt from the packets it sent before.
#pragma once

#include <log4cplus/logger.h>

#include <array>
#include <cstdint>
#include <functional>

namespace loyalty {

// Packet lengths fall into 16 buckets. Each packet's length is drawn at
// random, a bucket's chance growing with its middle length and with the
// smoothed share of its packets that got through, and is then capped by
// BatchLimit, which keeps one packet at about half of the pass time left.
// The statistics live as long as the object and are never stored. Not
// thread-safe: the uploader uses it inside a pass only.
class CPacketLengthChoice
{
public:
    static constexpr int kBucketCount = 16;
    static constexpr int kMaxPacketLength = 100;
    // Upper bounds of the buckets: [1..1] ... [7..7], [8..10] ... [76..100].
    static constexpr std::array<int, kBucketCount> kPacketLengthBounds = {1,  2,  3,  4,  5,  6,  7,  10,
                                                                          13, 18, 24, 31, 42, 56, 75, 100};

    // Packets of one bucket: sent successfully, and counted (the successes
    // plus the failures that count, answers that timed out).
    struct PacketStat
    {
        int32_t successes = 0;
        int32_t counted = 0;
    };

    // One draw of four random bytes as an unsigned number; a failed draw
    // gives 0.
    using Draw = std::function<uint32_t()>;
    using LoggerSource = std::function<log4cplus::Logger()>;

    // Draws from CRandom unless draw is given (tests give a seeded one).
    explicit CPacketLengthChoice(LoggerSource logger, Draw draw = Draw());

    // The bucket of a length of 1 to 100; throws std::runtime_error "wrong
    // packet len" for any other length.
    static int FindBucket(int length);
    static int BucketLowerBound(int bucket);
    static int BucketUpperBound(int bucket) { return kPacketLengthBounds[bucket]; }
    static int BucketWidth(int bucket) { return BucketUpperBound(bucket) - BucketLowerBound(bucket) + 1; }
    static int BucketMiddle(int bucket) { return (BucketUpperBound(bucket) + BucketLowerBound(bucket)) / 2; }
    // (successes + 1) / (counted + 1).
    double BucketWeight(int bucket) const;

    // A packet of length went through (both counters grow) or its answer
    // timed out (only the count grows). Throw as FindBucket does.
    void CountPacketSuccess(int length);
    void CountPacketFailure(int length);

    // p(i) = middle(i) * weight(i) / sum over all buckets; they add up to 1.
    std::array<double, kBucketCount> ComputeBucketProbabilities() const;
    // A length of 1 to BatchLimit (at most 100): a bucket by one draw against
    // the probabilities, a length inside it by a second draw.
    int ChoosePacketLength();
    // A non-zero secondsPerOp replaces the remembered one; with a remembered
    // value BatchLimit becomes remaining / (2 * it), kept within 1..100, else
    // 100.
    void UpdateBatchLimit(int remaining, double secondsPerOp);
    // One INF line per bucket: bounds, counters and probability.
    void LogPacketForecast() const;

    int GetBatchLimit() const { return m_batchLimit; }
    double GetSecondsPerOperation() const { return m_secondsPerOperation; }
    const PacketStat& GetPacketStat(int bucket) const { return m_stats[bucket]; }

private:
    log4cplus::Logger GetLogger() const { return m_logger(); }

    std::array<PacketStat, kBucketCount> m_stats;
    LoggerSource m_logger;
    Draw m_draw;
    int m_batchLimit = kMaxPacketLength;
    double m_secondsPerOperation = 0.0;
};

}  // namespace loyalty
