#include "platform/ui/boxlength.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace ui {

namespace {

class WholeCharacterLimit : public QValidator {
public:
    WholeCharacterLimit(int units, QObject* parent) : QValidator(parent), m_units(units) {}

    State validate(QString& input, int& position) const override
    {
        const qsizetype excess = input.size() - m_units;
        if (excess <= 0)
            return Acceptable;
        // What was put in ends at the cursor: the units just before it go,
        // and a pair the cut would split goes whole.
        const qsizetype end = std::clamp<qsizetype>(position, excess, input.size());
        qsizetype start = end - excess;
        if (start > 0 && input.at(start).isLowSurrogate() && input.at(start - 1).isHighSurrogate())
            --start;
        input.remove(start, end - start);
        position = static_cast<int>(start);
        return Acceptable;
    }

private:
    int m_units;
};

}  // namespace

void SetBoxMaxLength(QLineEdit& box, int units)
{
    box.setValidator(units > 0 ? new WholeCharacterLimit(units, &box) : nullptr);
}

}  // namespace ui
