#include "circrules/barreadrule.h"

#include "core/config.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/variant.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"

#include <QDir>
#include <QFileInfo>

qint16 gintBarReadUsed = 0;
bool gblnBarReadByPosition = false;
std::vector<BarReadSegment> gBarReadSegments;

namespace {

// The switches belong to the suite ("LT"), not to this program's title: the
// suite's other programs read the same keys.
const QString kSettingsApp = QStringLiteral("LT");
const QString kSettingsSection = QStringLiteral("BarReadRule");
const QString kTypeKey = QStringLiteral("Type");
const QString kUsedKey = QStringLiteral("Used");

const QString kSegmentFile = QStringLiteral("Lt\\BarReadRule.ini");

// Campus card tracks carry this marker at positions 8 to 10; the card
// barcode is "5" and eight characters from the fifth "="-field on.
const QString kTrackMarker = QStringLiteral("025");
constexpr int kTrackFields = 4;
constexpr qsizetype kTrackBarcodeLength = 8;

// The runtime's CInt of a setting's text: error 13 when it is no number,
// 6 beyond 16 bits.
qint16 settingToInt16(const QString& text)
{
    return rt::CInt(Variant(text).toDouble());
}

std::optional<qint16> wholeNumber(const QString& text, int minimum)
{
    const QString digits = rt::Trim(text);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool fits = false;
    const int value = digits.toInt(&fits);
    if (!fits || value < minimum || value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

QString byPositionText(bool byPosition)
{
    return byPosition ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

QString BarReadRuleFilePath()
{
    return text::ResolvePath(LIB_GetEnv(14).toText(), kSegmentFile);
}

void LoadBarReadRule()
{
    try {
        gblnBarReadByPosition =
            Variant(rt::GetSetting(kSettingsApp, kSettingsSection, kTypeKey, byPositionText(false))).toBool();
        gintBarReadUsed = settingToInt16(rt::GetSetting(kSettingsApp, kSettingsSection, kUsedKey, QStringLiteral("0")));

        const std::optional<text::TextFile> file = text::ReadTextFile(BarReadRuleFilePath());
        if (!file)
            return;
        std::vector<BarReadSegment> segments;
        for (const QString& line : text::SplitLines(file->text)) {
            const qsizetype comma = line.indexOf(u',');
            if (comma < 0)
                segments.push_back({line, QString()});
            else
                segments.push_back({line.left(comma), line.mid(comma + 1)});
        }
        segments.emplace_back();
        gBarReadSegments = std::move(segments);
    } catch (const std::exception&) {
        // The load shows nothing; what was read before the failure stays.
    }
}

std::optional<BarReadPosition> ReadBarReadSegment(const BarReadSegment& segment)
{
    const std::optional<qint16> start = wholeNumber(segment.strStart, 1);
    const std::optional<qint16> length = wholeNumber(segment.strLength, 0);
    if (!start || !length)
        return std::nullopt;
    return BarReadPosition{*start, *length};
}

QString ApplyBarReadRule(const QString& scannedCode)
{
    static const QString cardMarker = QStringLiteral("*SS*");
    QString code = scannedCode;
    if (code.endsWith(cardMarker))
        code = code.left(code.size() - cardMarker.size()) + QStringLiteral("成");

    if (gblnBarReadByPosition) {
        // The last entry is the empty one the load appends; a list that was
        // never loaded has not even that.
        if (gBarReadSegments.size() <= 1)
            return code;
        std::vector<BarReadPosition> positions;
        for (std::size_t i = 0; i + 1 < gBarReadSegments.size(); ++i) {
            const std::optional<BarReadPosition> position = ReadBarReadSegment(gBarReadSegments[i]);
            // A rule outside its limits reads nothing sensible out of any
            // code; the desk then looks the reader up by what was scanned.
            if (!position)
                return code;
            positions.push_back(*position);
        }
        const BarReadPosition& first = positions.front();
        if (code.size() < qsizetype{first.start} + first.length - 1)
            return code;
        QString barcode;
        for (const BarReadPosition& position : positions)
            barcode += rt::Mid(code, position.start, position.length);
        return barcode;
    }

    if (rt::Mid(code, 8, 3) != kTrackMarker)
        return code;
    QString rest = code;
    for (int field = 0; field < kTrackFields; ++field) {
        const qsizetype separator = rest.indexOf(u'=');
        rest = separator < 0 ? QString() : rest.mid(separator + 1);
    }
    if (rest.isEmpty())
        return QString();
    return QStringLiteral("5") + rest.left(kTrackBarcodeLength);
}

bool SaveBarReadRule(bool byPosition, bool used, const std::vector<BarReadSegment>& segments, QString* error)
{
    // The file goes first: when the shared folder cannot be written, the
    // worker's switches and the rule in memory stay as they were, so nothing
    // half-saved is left behind.
    const QString path = BarReadRuleFilePath();
    const QString folder = QFileInfo(path).path();
    // Only the Lt folder is made: a configuration folder that is missing
    // means a broken installation, not a first save.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    QString lines;
    for (const BarReadSegment& segment : segments)
        lines += segment.strStart + u',' + segment.strLength + QStringLiteral("\r\n");
    if (!text::WriteTextFile(path, lines, text::TextEncoding::Utf8, error))
        return false;

    bool stored = true;
    try {
        rt::SaveSetting(kSettingsApp, kSettingsSection, kTypeKey, byPositionText(byPosition));
        rt::SaveSetting(kSettingsApp, kSettingsSection, kUsedKey, used ? QStringLiteral("1") : QStringLiteral("0"));
        gblnBarReadByPosition = byPosition;
        gintBarReadUsed = used ? 1 : 0;
    } catch (const RuntimeError& failure) {
        if (error)
            *error = QStringLiteral("cannot store the settings in %1: %2")
                         .arg(rt::SettingsFolder(), failure.description().isEmpty()
                                                        ? RuntimeError::standardText(failure.number())
                                                        : failure.description());
        stored = false;
    }
    // Also after a failed switch: the rule in memory is what is now stored.
    LoadBarReadRule();
    return stored;
}
