/*
 * Turns the results of earlier packets into the length of the next one: counters per bucket become
 * weights, weights become probabilities, and random draws pick a bucket and a length inside it.
 * Counting a packet shifts only the odds, while the cap comes separately from the time left and
 * the seconds per operation. UpdateBatchLimit has to run before ChoosePacketLength for the cap to
 * follow the time left.
 */
#include "packet_length_choice.h"

#include <stdexcept>

#include "_log_client.h"
#include "common/linux/Random.h"

namespace loyalty {

namespace {

// Four bytes of the crypto library's generator; never bytes it left unwritten.
uint32_t DrawFromRandom(CRandom& random)
{
    uint32_t value = 0;
    random.GetBytes(&value, sizeof value);
    return random.GetLastError() == 0 ? value : 0;
}

}  // namespace

CPacketLengthChoice::CPacketLengthChoice(LoggerSource logger, Draw draw)
    : m_logger(std::move(logger)), m_draw(std::move(draw))
{
    if (!m_draw) {
        auto random = std::make_shared<CRandom>();
        m_draw = [random] { return DrawFromRandom(*random); };
    }
}

int CPacketLengthChoice::FindBucket(int length)
{
    if (length >= 1) {
        // The bounds ascend, so the first one not below length names the bucket: 9 passes 7 and
        // stops at 10, which gives bucket 7.
        for (int i = 0; i < kBucketCount; ++i)
            if (kPacketLengthBounds[i] >= length) return i;
    }
    throw std::runtime_error("wrong packet len");
}

int CPacketLengthChoice::BucketLowerBound(int bucket)
{
    return bucket == 0 ? 1 : kPacketLengthBounds[bucket - 1] + 1;
}

double CPacketLengthChoice::BucketWeight(int bucket) const
{
    // The added ones keep an untried bucket at weight 1 and a failing one above 0: three timeouts
    // without a success give 1/4, so the bucket can still be drawn and recover.
    return (m_stats[bucket].successes + 1.0) / (m_stats[bucket].counted + 1.0);
}

void CPacketLengthChoice::CountPacketSuccess(int length)
{
    PacketStat& stat = m_stats[FindBucket(length)];
    ++stat.successes;
    ++stat.counted;
}

void CPacketLengthChoice::CountPacketFailure(int length)
{
    ++m_stats[FindBucket(length)].counted;
}

std::array<double, CPacketLengthChoice::kBucketCount> CPacketLengthChoice::ComputeBucketProbabilities() const
{
    std::array<double, kBucketCount> p{};
    double sum = 0.0;
    for (int i = 0; i < kBucketCount; ++i) {
        // With empty statistics the products add up to 354, so bucket 0 starts at 1/354 and bucket
        // 15 at 88/354, about 25%.
        p[i] = BucketMiddle(i) * BucketWeight(i);
        sum += p[i];
    }
    for (double& value : p) value /= sum;
    return p;
}

int CPacketLengthChoice::ChoosePacketLength()
{
    QOR_TRACE(trace, "Выбор длины пакета");
    const std::array<double, kBucketCount> p = ComputeBucketProbabilities();
    double sRnd = m_draw() / 4294967295.0;
    QOR_LOG_INF("sRnd = %f", sRnd);
    // Rounding may leave a draw of nearly 1 unspent after the last bucket:
    // that draw takes the last bucket, so the length stays within 1..100.
    int bucket = 0;
    for (; bucket < kBucketCount - 1; ++bucket) {
        if (p[bucket] > sRnd) break;
        sRnd -= p[bucket];
        QOR_LOG_INF("s[%d] = %f sRnd = %f", bucket, p[bucket], sRnd);
    }
    const int lower = BucketLowerBound(bucket);
    QOR_LOG_INF("Выбранный интервал %d [%d .. %d]", bucket, lower, BucketUpperBound(bucket));
    const int width = BucketWidth(bucket);
    // A one-length bucket spends no second draw. Bucket 7 (8..10) with a draw of 5 gives 8 + 5 % 3
    // = 10.
    int length = width < 2 ? lower : lower + static_cast<int>(m_draw() % static_cast<uint32_t>(width));
    if (length > m_batchLimit) {
        QOR_LOG_INF("Длину пакета ограничивает BatchLimit = %d", m_batchLimit);
        length = m_batchLimit;
    }
    QOR_LOG_INF("Выбрана длина пакета %d", length);
    return length;
}

void CPacketLengthChoice::UpdateBatchLimit(int remaining, double secondsPerOp)
{
    if (secondsPerOp != 0.0) m_secondsPerOperation = secondsPerOp;
    if (m_secondsPerOperation != 0.0) {
        const double limit = remaining / (2.0 * m_secondsPerOperation);
        // The bounds are checked before the cast, as a huge quotient would not fit an int. 60
        // seconds left at 0.5 per operation give 60; no time left gives 1.
        m_batchLimit = limit < 1.0 ? 1 : limit > kMaxPacketLength ? kMaxPacketLength : static_cast<int>(limit);
    } else {
        m_batchLimit = kMaxPacketLength;
    }
    QOR_LOG_INF("BatchLimit = %d", m_batchLimit);
}

void CPacketLengthChoice::LogPacketForecast() const
{
    QOR_TRACE(trace, "Прогноз по длинам пакетов");
    const std::array<double, kBucketCount> p = ComputeBucketProbabilities();
    for (int i = 0; i < kBucketCount; ++i) {
        const PacketStat& stat = m_stats[i];
        QOR_LOG_INF("[%d .. %d] total %d success %d errors %d вероятность %.2f%%", BucketLowerBound(i),
                    BucketUpperBound(i), stat.counted, stat.successes, stat.counted - stat.successes, p[i] * 100);
    }
}

}  // namespace loyalty
