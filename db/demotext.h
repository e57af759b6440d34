#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>
#include <vector>

namespace demo {

// A seeded random source whose draws are the same on every platform: the
// demo library must come out the same for the same seed.
class DemoRandom {
public:
    explicit DemoRandom(quint64 seed) : m_engine(seed) {}

    // A whole number from lo to hi, both included.
    int range(int lo, int hi) { return lo + static_cast<int>(m_engine() % static_cast<quint64>(hi - lo + 1)); }
    double uniform() { return static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return uniform() < p; }
    template <typename T>
    const T& pick(const std::vector<T>& from) { return from[static_cast<size_t>(range(0, static_cast<int>(from.size()) - 1))]; }
    QString pick(const QStringList& from) { return from.at(range(0, static_cast<int>(from.size()) - 1)); }

private:
    std::mt19937_64 m_engine;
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
