/*
 * Reads and writes the message centre's settings and its per-message news.xml files under the
 * client root. LoadNewsSettings and SaveLastNewsTime go through cProfile on the settings file;
 * SaveNewsXml writes one folder per NewsID, and EnumerateStoredNews walks those folders back
 * through ReadNewsXml. Exceptions are caught in each function: most are passed to the central
 * reporter and turned into a false result, while the folder walk only clears Err.
 */
#include "infocenter/newsstore.h"

#include "addins/mUtility.h"
#include "core/config.h"
#include "core/lasterror.h"
#include "infocenter/cProfile.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/paths.h"
#include "platform/text/xmldocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace {

const QString kSection = QStringLiteral("NewsChannel");

// Reports the failure in flight through the central reporter.
void ReportCurrentFailure()
{
    LIB_SetErrFromCurrentException();
    LIB_ErrorHandle();
}

}  // namespace

QString NewsSettingsPath()
{
    return gstrPaths[0] + u"InfoCenter\\setting.ini"_qs;
}

QString NewsFolderPath(const QString& newsId)
{
    return gstrPaths[0] + u"InfoCenter\\News\\"_qs + newsId;
}

bool NewsSettings::LoadNewsSettings()
{
    cProfile profile;
    // No settings file is not an error: the fields keep their values and the result is true.
    if (!profile.ReadFile(NewsSettingsPath()))
        return true;
    try {
        // CLng throws on an empty or non-numeric value; CheckCycle is read first, so a bad Timeout
        // leaves a new CheckCycle beside the old Timeout.
        m_lngCheckCycle = rt::CLng(profile.GetValues(kSection, u"CheckCycle"_qs, QString()));
        m_lngTimeout = rt::CLng(profile.GetValues(kSection, u"Timeout"_qs, QString()));
        // An absent LastNewsTime becomes the current local time, e.g. "2024-05-01 09:30" in the
        // format shown.
        m_strLastNewsTime = profile.GetValues(kSection, u"LastNewsTime"_qs,
                                              QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"));
    } catch (...) {
        ReportCurrentFailure();
        return false;
    }
    return true;
}

void NewsSettings::SaveLastNewsTime() const
{
    try {
        cProfile profile;
        // Writes only when the file could be read; a SetValue result of 0 counts as failure and is
        // reported, while an unreadable file is skipped silently.
        if (profile.ReadFile(NewsSettingsPath()) && profile.SetValue(kSection, u"LastNewsTime"_qs, m_strLastNewsTime, true) == 0)
            throw RuntimeError(vbErr::PathFileAccessError, {}, QStringLiteral("SaveLastNewsTime"));
    } catch (...) {
        ReportCurrentFailure();
    }
}

bool ReadNewsXml(const QString& filePath, NewsRecord& record)
{
    try {
        // Cleared first so a leftover error from an earlier call is not mistaken for one from this
        // read.
        Err.Clear();
        text::XmlDocument document;
        // A file that cannot be loaded gives false without a report and leaves the record
        // untouched.
        if (!LoadXmlFile(document, text::ResolvePath(filePath)))
            return false;
        // Unknown elements are ignored, and a repeated element overwrites the earlier one, so the
        // last copy counts.
        for (const text::XmlNode* child : document.DocumentElement()->Elements()) {
            const QString name = child->localName;
            auto is = [&name](QStringView element) { return name.compare(element, Qt::CaseInsensitive) == 0; };
            if (is(u"NewsID"))
                record.NewsID = rt::Trim(child->Text());
            else if (is(u"Subject"))
                record.Subject = child->Text();
            else if (is(u"Content"))
                record.Content = child->Text();
            else if (is(u"LinkUrl"))
                record.LinkUrl = child->Text();
            else if (is(u"NewsType"))
                record.NewsType = child->Text();
            else if (is(u"IssueTime"))
                record.IssueTime = rt::Trim(child->Text());
            else if (is(u"IssueOrgName"))
                record.IssueOrgName = child->Text();
        }
        return true;
    } catch (...) {
        ReportCurrentFailure();
        return false;
    }
}

bool SaveNewsXml(const NewsRecord& record)
{
    try {
        Err.Clear();
        // The NewsID comes from the channel: it must name one folder below
        // News\, never the folder itself, a parent or a path.
        const QString& id = record.NewsID;
        if (id.isEmpty() || id == u"." || id == u".." || id.contains(u'\\') || id.contains(u'/'))
            return false;
        const QString folder = NewsFolderPath(id);
        // A folder that cannot be made gives false without a report.
        if (MakeFolderPath(folder) != 0)
            return false;
        const QString path = text::ResolvePath(folder + u"\\news.xml"_qs);
        QByteArray bytes;
        // The whole document is built in memory first, so the file is only opened once the content
        // is ready.
        QXmlStreamWriter writer(&bytes);
        writer.writeStartDocument();
        writer.writeStartElement(u"News"_qs);
        // Written in this fixed order; ReadNewsXml accepts the elements in any order and case.
        const std::pair<const char16_t*, const QString*> elements[] = {
            {u"NewsID", &record.NewsID},       {u"Subject", &record.Subject},     {u"Content", &record.Content},
            {u"LinkUrl", &record.LinkUrl},     {u"NewsType", &record.NewsType},   {u"IssueTime", &record.IssueTime},
            {u"IssueOrgName", &record.IssueOrgName},
        };
        for (const auto& [element, field] : elements)
            writer.writeTextElement(QString::fromUtf16(element), *field);
        writer.writeEndElement();
        writer.writeEndDocument();
        QFile file(path);
        // Truncate replaces an earlier news.xml for the same NewsID; a short write is reported and
        // gives false.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw RuntimeError(vbErr::PathFileAccessError, {}, QStringLiteral("SaveNewsXml"));
        return true;
    } catch (...) {
        ReportCurrentFailure();
        return false;
    }
}

void EnumerateStoredNews(const std::function<void(const NewsRecord&)>& take)
{
    try {
        const QDir news(text::ResolvePath(gstrPaths[0] + u"InfoCenter\\News"_qs));
        const QStringList folders = news.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : folders) {
            // QDir gives a path with forward slashes, so the file name is joined the same way.
            const QString file = news.filePath(name) + u"/news.xml"_qs;
            if (!QFileInfo(file).isFile())
                continue;
            NewsRecord record;
            if (!ReadNewsXml(file, record))
                continue;
            // A stored message has already been received, so it is handed over as read.
            record.Readed = true;
            take(record);
        }
    } catch (...) {
        // A failure stops the walk; records already handed to take stay with the caller.
        Err.Clear();
    }
}
