#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace demo {

// A seeded random source whose draws are the same on every platform: the
// demo library must come out the same for the same seed. xoshiro256** seeded
// by splitmix64: a source is made per record, so seeding must be cheap.
class DemoRandom {
public:
    explicit DemoRandom(quint64 seed)
    {
        for (quint64& word : m_state) {
            seed += 0x9E3779B97F4A7C15ull;
            quint64 z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    quint64 next()
    {
        const quint64 result = rotl(m_state[1] * 5, 7) * 9;
        const quint64 t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // A whole number from lo to hi, both included.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<quint64>(hi - lo + 1)); }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return uniform() < p; }
    template <typename T>
    const T& pick(const std::vector<T>& from) { return from[static_cast<size_t>(range(0, static_cast<int>(from.size()) - 1))]; }
    QString pick(const QStringList& from) { return from.at(range(0, static_cast<int>(from.size()) - 1)); }

private:
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }

    quint64 m_state[4];
};

struct DemoTitle {
    bool chinese = true;
    QString title;
    QString otherTitle;   // 200$e / 245$b
    QString author;       // name of the first author
    QString responsibility;  // 200$f / 245$c
    QString place;
    QString publisher;
    QString year;
    QString isbn;         // hyphenated ISBN-13
    QString price;        // "35.00"
    QString classNo;      // Chinese Library Classification number
    QString subject;
    QString series;
    QString edition;
    int pages = 0;
};

QString PersonName(DemoRandom& random);
DemoTitle MakeTitle(DemoRandom& random, qint64 number);
// An 18-digit identity card number with its check character.
QString IdentityCardNumber(DemoRandom& random, const QDate& birthday);
// The ISBN-13 check digit of the first twelve digits.
int Isbn13CheckDigit(const QString& twelveDigits);

}  // namespace demo
