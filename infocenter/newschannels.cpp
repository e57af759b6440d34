/*
 * Builds the channel list from the settings file into gvarNewsChannels and reads it back by
 * channel number. LoadNewsChannels filters the [Channels] entries, writes a header of field names
 * and text type codes, then one row per kept channel, and replaces the whole list on each call.
 * The accessors map channel i to row i + 1, so channel 1 reads row 2, the first row written after
 * the header.
 */
#include "infocenter/newschannels.h"

#include "infocenter/newsstore.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"

#include <vector>

SelectResult gvarNewsChannels;

namespace {

const QString kChannelsSection = QStringLiteral("Channels");

bool isWebAddress(const QString& address)
{
    return address.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
}

}  // namespace

bool IsPlainChannelKey(const QString& key)
{
    // An empty key would name no answer file, so it is refused before the loop.
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        // Only ASCII letters count, so a key with an accented or non-Latin letter is refused.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain)
            return false;
    }
    return true;
}

void LoadNewsChannels()
{
    std::vector<std::pair<QString, QString>> channels;
    const text::IniFile file(text::ResolvePath(NewsSettingsPath()));
    // A missing file, a failed load or an absent section leaves the list with no rows.
    if (file.exists() && !file.loadFailed() && file.hasSection(kChannelsSection)) {
        for (const QString& key : file.keyNames(kChannelsSection)) {
            // A key with no value gives an empty address, which the check below refuses.
            const QString address = file.find(kChannelsSection, key).value_or(QString()).trimmed();
            if (IsPlainChannelKey(key) && isWebAddress(address))
                channels.emplace_back(key, address);
        }
    }
    // Three columns, matching the three field names below.
    SelectResult result = SelectResult::Allocate(static_cast<qsizetype>(channels.size()), 3);
    Variant* head = result.headData();
    const char* names[] = {"CHANNEL_KEY", "CHANNEL_NAME", "BASE_URL"};
    for (int c = 0; c < 3; ++c) {
        head[c] = QString::fromLatin1(names[c]);
        head[3 + c] = Variant(db::typecode::Text);
    }
    for (size_t r = 0; r < channels.size(); ++r) {
        // Rows 0 and 1 hold the names and types, so channel r (from 0) lands in row r + 2.
        const qsizetype row = static_cast<qsizetype>(r) + 2;
        result(row, 0) = channels[r].first;
        result(row, 1) = QString();
        result(row, 2) = channels[r].second;
    }
    gvarNewsChannels = result;
}

int NewsChannelCount()
{
    return gvarNewsChannels.IsEmpty() ? 0 : static_cast<int>(gvarNewsChannels.RowCount());
}

QString NewsChannelKey(int i)
{
    return gvarNewsChannels(i + 1, 0).toText();
}

QString NewsChannelAddress(int i)
{
    return gvarNewsChannels(i + 1, 2).toText();
}
