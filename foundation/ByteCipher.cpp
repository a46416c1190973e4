#include "foundation/ByteCipher.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace
{

constexpr std::uint16_t kFree = 1024;

// Column 0 of the work table: every row takes the next sum the key gives that is not yet placed. The sums of one
// row's search repeat with the period lcm(256, n) up to a constant step, so the search either ends within
// 256 periods or never; rather than running it out, the end is computed from one period. When it would never
// end, the row takes the first free value at or above where the sum stands.
class BasePermutation
{
public:
    explicit BasePermutation(const std::vector<std::uint8_t>& key) : m_n(static_cast<int>(key.size()))
    {
        m_suffix.assign(key.size() + 1, 0);
        for (int j = m_n - 1; j >= 0; --j)
            m_suffix[static_cast<std::size_t>(j)] = (m_suffix[static_cast<std::size_t>(j) + 1] + key[j]) & 255u;
        m_period = std::lcm(256, m_n);
        m_sums.resize(static_cast<std::size_t>(m_period) + 1);
    }

    void fill(std::vector<std::uint16_t>& work)
    {
        for (int r = 0; r < 256; ++r) {
            placeRow();
            work[static_cast<std::size_t>(r) << 8] = m_s;
        }
    }

private:
    unsigned step(int d, unsigned e) const
    {
        return (m_suffix[static_cast<std::size_t>(d)] + static_cast<unsigned>(m_n - d) * e) & 255u;
    }

    void take(unsigned value, std::int64_t attempts)
    {
        // e grew once for every attempt but the last; d moved once for every attempt.
        m_s = value;
        m_e = static_cast<unsigned>((m_e + static_cast<std::uint64_t>(attempts - 1)) & 255u);
        m_d = static_cast<int>((m_d + attempts) % m_n);
        m_placed[value] = true;
    }

    void placeRow()
    {
        // One period, attempt by attempt.
        unsigned s = m_s;
        unsigned e = m_e;
        int d = m_d;
        m_sums[0] = s;
        for (int t = 1; t <= m_period; ++t) {
            s = (s + step(d, e)) & 255u;
            d = (d + 1) % m_n;
            if (!m_placed[s]) {
                take(s, t);
                return;
            }
            e = (e + 1) & 255u;
            m_sums[static_cast<std::size_t>(t)] = s;
        }
        // After a period e and d are back where they started and the sum has moved by delta; attempt t + m·period
        // gives sums[t] + m·delta. distance[x]: the fewest steps of delta from x to a free value.
        const unsigned delta = (s - m_sums[0]) & 255u;
        std::array<int, 256> distance;
        for (unsigned x = 0; x < 256; ++x) {
            distance[x] = -1;
            unsigned v = x;
            for (int m = 0; m < 256; ++m, v = (v + delta) & 255u) {
                if (!m_placed[v]) {
                    distance[x] = m;
                    break;
                }
            }
        }
        std::int64_t best = -1;
        unsigned bestValue = 0;
        for (int t = 1; t <= m_period; ++t) {
            const unsigned next = (m_sums[static_cast<std::size_t>(t)] + delta) & 255u;
            if (distance[next] < 0)
                continue;
            const std::int64_t m = 1 + distance[next];
            const std::int64_t attempt = m * m_period + t;
            if (best < 0 || attempt < best) {
                best = attempt;
                bestValue = (m_sums[static_cast<std::size_t>(t)] + static_cast<unsigned>(m) * delta) & 255u;
            }
        }
        if (best > 0) {
            take(bestValue, best);
            return;
        }
        unsigned value = s;
        while (m_placed[value])
            value = (value + 1) & 255u;
        m_s = value;
        m_placed[value] = true;
    }

    int m_n;
    int m_period;
    std::vector<unsigned> m_suffix;
    std::vector<unsigned> m_sums;
    std::array<bool, 256> m_placed{};
    unsigned m_s = 0;
    unsigned m_e = 11;
    int m_d = 0;
};

// Columns 1..255 are rotations of column 0, placed in an order the key gives. The choice of a column repeats
// with the period lcm(255, n); when no free column turns up within one period it never would, and the first free
// column at or after the last choice is taken.
void fillColumns(const std::vector<std::uint8_t>& key, std::uint8_t keySum, std::vector<std::uint16_t>& work)
{
    const int n = static_cast<int>(key.size());
    const std::int64_t period = std::lcm(255, n);
    auto used = [&](int c) { return work[static_cast<std::size_t>(c)] != kFree; };
    std::int64_t counter = 0;
    for (int t = 1; t <= 255; ++t) {
        int c = 0;
        bool found = false;
        for (std::int64_t attempt = 0; attempt < period; ++attempt) {
            ++counter;
            c = static_cast<int>((counter + key[static_cast<std::size_t>((t + 37 + counter) % n)] + keySum) % 255) + 1;
            if (!used(c)) {
                found = true;
                break;
            }
        }
        if (!found) {
            while (used(c))
                c = c % 255 + 1;
        }
        for (int x = 0; x < 256; ++x)
            work[(static_cast<std::size_t>(x) << 8) | static_cast<std::size_t>(c)] =
                work[static_cast<std::size_t>((x + t) & 255) << 8];
    }
}

} // namespace

TCrypt::TCrypt() : m_E(65536, 0), m_D(65536, 0) {}

bool TCrypt::init(const std::uint8_t* key, int keyLength)
{
    if (!key || keyLength < 1)
        return false;
    const auto n = static_cast<std::size_t>(keyLength);
    if (n < 16) {
        std::vector<std::uint8_t> stretched(16);
        for (std::size_t i = 0; i < 16; ++i) {
            const unsigned a = key[((i + 11) | 31) % n];
            const unsigned b = key[i % n];
            const unsigned cell = m_E[index(static_cast<int>(i), static_cast<int>(b))];
            stretched[i] = static_cast<std::uint8_t>((a * b + i) ^ cell);
        }
        m_key = std::move(stretched);
    } else {
        m_key.assign(key, key + n);
    }
    unsigned sum = 0;
    for (std::uint8_t b : m_key)
        sum += b;
    m_keySum = static_cast<std::uint8_t>(sum);

    std::vector<std::uint16_t> work(65536, kFree);
    BasePermutation(m_key).fill(work);
    fillColumns(m_key, m_keySum, work);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const auto v = static_cast<std::uint8_t>(work[index(x, y)]);
            m_E[index(x, y)] = v;
            m_D[index(v, y)] = static_cast<std::uint8_t>(x);
        }
    }
    m_ready = true;
    return true;
}

bool TCrypt::init(std::string_view key)
{
    if (key.size() > 0x7FFFFFFF)
        return false;
    return init(reinterpret_cast<const std::uint8_t*>(key.data()), static_cast<int>(key.size()));
}

bool TCrypt::encryptBytes(std::uint8_t* b, std::int64_t n) const
{
    if (!m_ready || !b)
        return false;
    if (n < 1)
        return true;
    const int s = m_keySum;
    b[0] = m_E[index(b[0], s)];
    if (n == 1)
        return true;
    for (std::int64_t j = 1; j < n; ++j)
        b[j] = m_E[index(b[j], b[j - 1])];
    b[n - 1] = m_E[index(b[n - 1], s ^ 0x55)];
    for (std::int64_t j = n - 2; j >= 0; --j)
        b[j] = m_E[index(b[j], b[j + 1])];
    return true;
}

bool TCrypt::decryptBytes(std::uint8_t* b, std::int64_t n) const
{
    if (!m_ready || !b)
        return false;
    if (n < 1)
        return true;
    const int s = m_keySum;
    if (n >= 2) {
        for (std::int64_t i = 0; i <= n - 2; ++i)
            b[i] = m_D[index(b[i], b[i + 1])];
        b[n - 1] = m_D[index(b[n - 1], s ^ 0x55)];
        for (std::int64_t j = n - 1; j >= 1; --j)
            b[j] = m_D[index(b[j], b[j - 1])];
    }
    b[0] = m_D[index(b[0], s)];
    return true;
}

std::string TCustomerCry::deriveKey(std::int32_t value1, std::int32_t value2)
{
    constexpr std::uint32_t kDefaultValue1 = 0x2F6B1D47u;
    std::uint32_t a = static_cast<std::uint32_t>(value1);
    if (a == 0)
        a = kDefaultValue1;
    std::uint32_t b = static_cast<std::uint32_t>(value2);
    if (b == 0 || b == a)
        b = a >> 3;
    const std::uint8_t av[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                                static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 24)};
    const std::uint8_t bv[4] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8),
                                static_cast<std::uint8_t>(b >> 16), static_cast<std::uint8_t>(b >> 24)};
    const std::size_t length = 89 + av[0] + bv[2];
    std::string key(length, '\0');
    const std::size_t third = length / 3;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned v;
        if (i < third)
            v = av[i % 4] + i * 7 + av[0];
        else if (i < 2 * third)
            v = (av[(i + 1) % 4] ^ (i * 13)) + av[1];
        else
            v = (av[(i + 2) % 4] * (i | 1)) ^ av[2];
        key[i] = static_cast<char>(v);
    }
    unsigned running = av[3];
    for (std::size_t i = 0; i < length; ++i) {
        running += static_cast<std::uint8_t>(key[i]);
        key[i] = static_cast<char>(static_cast<std::uint8_t>(key[i]) ^ bv[running % 4] ^ static_cast<std::uint8_t>(i));
    }
    return key;
}

bool TCustomerCry::setKey(std::int32_t value1, std::int32_t value2)
{
    if (m_keyed && value1 == m_keyValue1 && value2 == m_keyValue2)
        return true;
    m_keyValue1 = value1;
    m_keyValue2 = value2;
    m_keyed = init(deriveKey(value1, value2));
    return m_keyed;
}

bool TCustomerCry::encryptStr(std::string& bytes) const
{
    if (!m_keyed)
        return false;
    return encryptBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()));
}

bool TCustomerCry::decryptStr(std::string& bytes) const
{
    if (!m_keyed)
        return false;
    return decryptBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::int64_t>(bytes.size()));
}
