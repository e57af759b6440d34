#include "db/clientfolder.h"

#include "core/config.h"
#include "db/demotheme.h"

#include "platform/text/codepage.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"
#include "platform/text/textfile.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace demo {

namespace {

// The client reads every file with the line breaks of its workstation.
const QString kLineEnd = QStringLiteral("\r\n");

[[noreturn]] void Fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString Lines(const QStringList& lines)
{
    return lines.join(kLineEnd) + kLineEnd;
}

struct IniEntry {
    QString key;
    QString value;
};

struct IniSection {
    QString name;
    QList<IniEntry> entries;
};

text::IniFile BuildIni(const QList<IniSection>& sections)
{
    text::IniFile ini;
    for (const IniSection& section : sections)
        for (const IniEntry& entry : section.entries)
            if (!ini.setValue(section.name, entry.key, entry.value))
                throw std::invalid_argument(
                    QStringLiteral("%1/%2 cannot be written to an INI file").arg(section.name, entry.key).toStdString());
    return ini;
}

// The readers walk their keys by number and stop at the first gap, so the
// keys are written as one unbroken run.
QList<IniEntry> NumberedEntries(const QString& prefix, int first, const QStringList& values)
{
    QList<IniEntry> entries;
    int number = first;
    for (const QString& value : values)
        entries.append({prefix + QStringLiteral("%1").arg(number++, 3, 10, QLatin1Char('0')), value});
    return entries;
}

// The folder being laid out. Paths are resolved as the client resolves them,
// without regard to letter case, so that an older "cfg" is written into
// rather than doubled by a "CFG" the client could not tell from it.
class ClientFolder {
public:
    explicit ClientFolder(const QString& root) : m_root(QDir::cleanPath(root))
    {
        if (!QDir().mkpath(m_root))
            Fail(QStringLiteral("cannot create the client folder %1").arg(m_root));
    }

    QString makeFolder(const QString& relative) const
    {
        const QString path = text::ResolvePath(m_root, relative);
        if (!QDir().mkpath(path))
            Fail(QStringLiteral("cannot create the folder %1").arg(path));
        return path;
    }

    // Replaces the file whole; with permissions, they hold before the first
    // byte is written, so an older, wider file never shows the new content.
    void writeFile(const QString& relative, const QByteArray& bytes,
                   std::optional<QFileDevice::Permissions> permissions = std::nullopt) const
    {
        const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
        makeFolder(slash < 0 ? QString() : relative.left(slash));
        QString error;
        if (!text::WriteFileAtomically(text::ResolvePath(m_root, relative), bytes, permissions, &error))
            Fail(error);
    }

    void writeText(const QString& relative, const QString& content) const
    {
        writeFile(relative, text::EncodeText(content, text::TextEncoding::CodePage));
    }

    void writeIni(const QString& relative, const text::IniFile& ini) const { writeFile(relative, ini.toBytes()); }

    // Writes the keys of ini into the file already there, keeping every
    // section and key a library added to it (its message channels, say).
    void mergeIni(const QString& relative, const text::IniFile& ini) const
    {
        text::IniFile existing(text::ResolvePath(m_root, relative));
        if (!existing.exists()) {
            writeIni(relative, ini);
            return;
        }
        if (existing.loadFailed())
            Fail(existing.loadError());
        for (const QString& section : ini.sectionNames())
            for (const QString& key : ini.keyNames(section))
                if (!existing.setValue(section, key, ini.value(section, key)))
                    Fail(QStringLiteral("%1/%2 cannot be written to %3").arg(section, key, relative));
        writeFile(relative, existing.toBytes());
    }

private:
    QString m_root;
};

void CheckIniValue(const char* option, const QString& value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw std::invalid_argument(std::string(option) + " holds a line break");
    if (text::CodePageLength(value) > text::kProfileBufferBytes - 1)
        throw std::invalid_argument(std::string(option) + " is longer than the client reads");
}

text::IniFile ConfigurationIni(const ClientFolderOptions& options)
{
    // The password goes in under the configuration reader's scramble; the
    // file is readable by its owner only.
    return BuildIni({
        {QStringLiteral("LIB-DATA"), {{QStringLiteral("LIB_SERVER"), QStringLiteral("DEMO")}}},
        {QStringLiteral("DEMO"),
         {{QStringLiteral("DRIVER"), QString()},
          {QStringLiteral("DSN"), options.dsn},
          {QStringLiteral("SERVER"), QString()},
          {QStringLiteral("UID"), options.user},
          {QStringLiteral("PWD"), LIB_EncodeDbPwd(options.password)},
          {QStringLiteral("DATABASE"), QString()}}},
    });
}

const QStringList kFolders = {
    QStringLiteral("BIN"),
    QStringLiteral("DOC"),
    QStringLiteral("CFG"),
    QStringLiteral("LOG"),
    QStringLiteral("TMP"),
    QStringLiteral("DAT"),
    QStringLiteral("CFG/BM/BaseParam"),
    QStringLiteral("CFG/BM/CardParam"),
    QStringLiteral("CFG/BM/Template"),
    QStringLiteral("CFG/BM/Z3950"),
    QStringLiteral("CFG/LT"),
    QStringLiteral("CFG/SYS"),
    QStringLiteral("CFG/Update"),
    QStringLiteral("CFG/CF"),
    QStringLiteral("InfoCenter"),
    QStringLiteral("InfoCenter/News"),
    QStringLiteral("addins"),
    QStringLiteral("themes"),
};

text::IniFile ReaderCaptionsIni()
{
    // Indexes 0, 1, 3, 4, 7 to 10, 21, 29 and 33 are the ones the look-up and
    // search windows label their fields with; the rest follow the detail page.
    const QStringList reader = {
        QStringLiteral("证件号"),   QStringLiteral("读者类型"), QStringLiteral("借阅等级"), QStringLiteral("身份证号"),
        QStringLiteral("姓名"),     QStringLiteral("性别"),     QStringLiteral("生日"),     QStringLiteral("单位"),
        QStringLiteral("职业"),     QStringLiteral("职称"),     QStringLiteral("职位"),     QStringLiteral("文化程度"),
        QStringLiteral("地址"),     QStringLiteral("邮编"),     QStringLiteral("电话"),     QStringLiteral("移动电话"),
        QStringLiteral("EMail"),    QStringLiteral("通用借书证"), QStringLiteral("押金"),   QStringLiteral("预付款"),
        QStringLiteral("违章状态"), QStringLiteral("年级组"),   QStringLiteral("欠款状态"), QStringLiteral("注册日期"),
        QStringLiteral("注销日期"), QStringLiteral("累计借书"), QStringLiteral("当年借书"), QStringLiteral("密码"),
        QStringLiteral("说明"),     QStringLiteral("系别"),     QStringLiteral("当前积分"), QStringLiteral("总积分"),
        QStringLiteral("读者状态"), QStringLiteral("其他编号"),
    };
    const QStringList card = {
        QStringLiteral("条码号"),   QStringLiteral("证件号"),   QStringLiteral("证件状态"), QStringLiteral("办证日期"),
        QStringLiteral("生效日期"), QStringLiteral("失效日期"), QStringLiteral("手续费"),   QStringLiteral("经手人"),
    };
    return BuildIni({
        {QStringLiteral("读者"), NumberedEntries(QStringLiteral("R"), 0, reader)},
        {QStringLiteral("读者证件"), NumberedEntries(QStringLiteral("R"), 0, card)},
    });
}

text::IniFile BookSettingsIni()
{
    // The last field of a lending column is the MARC display element that
    // fills it. The desk puts the first in the title column and the others
    // from column 8 on, where the grid's titles are 责任者 and 出版社; a
    // fourth would write over column 10, the copy's state.
    return BuildIni({
        {QStringLiteral("LEND"), NumberedEntries(QString(), 1,
                                                 {QStringLiteral("题名;2400;0"), QStringLiteral("责任者;1200;1"),
                                                  QStringLiteral("出版社;1500;3")})},
        {QStringLiteral("INDEX FIELD"),
         NumberedEntries(QString(), 1,
                         {QStringLiteral("题名:02"), QStringLiteral("责任者:03"), QStringLiteral("主题词:04"),
                          QStringLiteral("ISBN:05"), QStringLiteral("分类号:06"), QStringLiteral("丛编:07"),
                          QStringLiteral("出版社:09")})},
        {QStringLiteral("阅览类型"), {{QStringLiteral("Type"), QStringLiteral("0")}}},
    });
}

text::IniFile SearchPathsIni()
{
    // Codes 91 to 93 are no index groups: the search windows turn them into
    // call number, property number and barcode searches. The third field says
    // whether the path's terms drop stop words.
    return BuildIni({
        {QStringLiteral("使用检索途径"),
         NumberedEntries(QString(), 1,
                         {QStringLiteral("题名:02:1"), QStringLiteral("责任者:03:1"), QStringLiteral("主题词:04:1"),
                          QStringLiteral("ISBN:05:0"), QStringLiteral("分类号:06:0"), QStringLiteral("丛编:07:1"),
                          QStringLiteral("出版社:09:1"), QStringLiteral("索书号:91:0"), QStringLiteral("财产号:92:0"),
                          QStringLiteral("条码号:93:0"), QStringLiteral("正题名:01:1")})},
    });
}

text::IniFile CardLayoutIni()
{
    // After the caption and "|": the tag, the codes to show and one closing
    // character that the card drops. With "{" each code carries the separator
    // written before it ("(" encloses the value instead); without it the last
    // kept character separates all values.
    const QStringList cnmarc = {
        QStringLiteral("题名与责任说明|200{a:e/f;g}"),
        QStringLiteral("版本说明|205{a,b}"),
        QStringLiteral("出版发行|210{a:c,d}"),
        QStringLiteral("载体形态|215{a:c;d+e}"),
        QStringLiteral("丛编|225{a:e/f;v}"),
        QStringLiteral("ISBN及定价|010{a(d}"),
        QStringLiteral("主题词|606{a-x-y-z}"),
        QStringLiteral("分类号|690a,."),
        QStringLiteral("个人责任者|701a,."),
        QStringLiteral("索书号|905{d/e}"),
    };
    const QStringList usmarc = {
        QStringLiteral("题名与责任说明|245{a:b/c}"),
        QStringLiteral("版本说明|250{a/b}"),
        QStringLiteral("出版发行|260{a:b,c}"),
        QStringLiteral("载体形态|300{a:b;c+e}"),
        QStringLiteral("丛编|490{a;v}"),
        QStringLiteral("ISBN及定价|020{a(c}"),
        QStringLiteral("主题词|650{a-x-y-z}"),
        QStringLiteral("分类号|050{a b}"),
        QStringLiteral("主要责任者|100a,."),
    };
    return BuildIni({
        {QStringLiteral("CN"), NumberedEntries(QString(), 1, cnmarc)},
        {QStringLiteral("US"), NumberedEntries(QString(), 1, usmarc)},
    });
}

QString BarReadRuleText()
{
    // The demo cards carry their barcode in the first ten characters of a scan;
    // the rule stays switched off until a worker turns it on.
    return Lines({QStringLiteral("1,10")});
}

QString RuleEditHelpText()
{
    // One line per field index of the editor; the title is what the help panel
    // shows above the text, so it repeats the field's caption.
    const QList<std::pair<QString, QString>> help = {
        {QStringLiteral("借阅规则代码"),
         QStringLiteral("借阅规则的唯一代码，最多10个字符。输入数字时自动补足前导零至10位；复印外借规则的代码以COPY开头。")},
        {QStringLiteral("借阅规则名称"),
         QStringLiteral("借阅规则的名称，最多50个字符，在规则列表和读者适应规则中显示。")},
        {QStringLiteral("计时单位"),
         QStringLiteral("借期的计算单位，以小时计或以天计，正常借期和续借时间都按此单位计算。")},
        {QStringLiteral("正常借期"), QStringLiteral("读者借阅一册书刊的正常期限，单位由计时单位决定。")},
        {QStringLiteral("限借册数"), QStringLiteral("读者按本规则最多可以同时借阅的册数。")},
        {QStringLiteral("本地最大册数"), QStringLiteral("读者在本馆藏地最多可以同时借阅的册数。")},
        {QStringLiteral("允许预约"), QStringLiteral("选中时读者可以预约按本规则流通的书刊。")},
        {QStringLiteral("允许续借"), QStringLiteral("选中时读者可以续借按本规则借出的书刊。")},
        {QStringLiteral("最大续借次数"), QStringLiteral("一册书刊最多可以续借的次数。")},
        {QStringLiteral("到期前续借天数"), QStringLiteral("应还日期前多少天起接受续借。")},
        {QStringLiteral("首次续借时间"), QStringLiteral("第一次续借时延长的借期。")},
        {QStringLiteral("附加续借时间"), QStringLiteral("第二次及以后每次续借时延长的借期。")},
        {QStringLiteral("预约(委托)到书保留天数"),
         QStringLiteral("预约或委托的书刊到达取书地点后为读者保留的天数，逾期未取将释放给其他读者。")},
        {QStringLiteral("最小使用天数"), QStringLiteral("书刊借出后保证读者使用的最少天数。")},
        {QStringLiteral("到期前免催天数"), QStringLiteral("应还日期前的这段天数内不向读者发送催还通知。")},
        {QStringLiteral("催还后使用天数"), QStringLiteral("读者收到催还通知后还可以继续使用书刊的天数。")},
        {QStringLiteral("允许过期次数"), QStringLiteral("读者允许过期归还的次数，超过后将停止借阅。")},
        {QStringLiteral("首次催还时间"), QStringLiteral("书刊过期后发出第一次催还通知的时间（天）。")},
        {QStringLiteral("二次催还时间"), QStringLiteral("第一次催还后发出第二次催还通知的时间（天）。")},
        {QStringLiteral("三次催还时间"), QStringLiteral("第二次催还后发出第三次催还通知的时间（天）。")},
        {QStringLiteral("免罚宽限期"), QStringLiteral("书刊过期后不计罚款的宽限天数，超过宽限期从过期第一天起计罚。")},
        {QStringLiteral("首次罚款天数"), QStringLiteral("过期后按首次罚款单价计罚的天数，其后按其他罚款单价计罚。")},
        {QStringLiteral("首次罚款单价"),
         QStringLiteral("首次罚款期内每个计时单位的罚款金额，以元为单位，最多5位整数、2位小数。")},
        {QStringLiteral("其他罚款单价"),
         QStringLiteral("首次罚款期之后每个计时单位的罚款金额，以元为单位，最多3位整数、2位小数。")},
        {QStringLiteral("技术处理费"), QStringLiteral("读者遗失书刊时收取的技术处理费，以元为单位。")},
        {QStringLiteral("人工服务费"), QStringLiteral("读者遗失书刊时收取的人工服务费，以元为单位。")},
        {QStringLiteral("首次催还通知文号"), QStringLiteral("第一次催还通知单使用的文号。")},
        {QStringLiteral("二次催还通知文号"), QStringLiteral("第二次催还通知单使用的文号。")},
        {QStringLiteral("三次催还通知文号"), QStringLiteral("第三次催还通知单使用的文号。")},
        {QStringLiteral("预约通知文号"), QStringLiteral("预约到书通知单使用的文号。")},
        {QStringLiteral("保留本数"), QStringLiteral("同一种书刊在馆内至少保留、不予外借的册数。")},
        {QStringLiteral("续借起始日"), QStringLiteral("续借的借期从办理续借当日算起，或从原应还日期算起。")},
        {QStringLiteral("使用标志"),
         QStringLiteral("选中时本规则可以使用；已被规则组合或当前借阅引用的规则必须保持使用。")},
    };
    QStringList lines;
    int index = 0;
    for (const auto& [title, text] : help)
        lines << QStringLiteral("%1：%2：%3").arg(index++, 2, 10, QLatin1Char('0')).arg(title, text);
    return Lines(lines);
}

QString EmailSignaturesText()
{
    // The "]*" header marks the signature the notices carry.
    return Lines({
        QStringLiteral("[流通部]"),
        QStringLiteral("示范大学图书馆流通部"),
        QStringLiteral("*"),
        QStringLiteral("[委托借阅服务台]*"),
        QStringLiteral("示范大学图书馆委托借阅服务台"),
        QStringLiteral("开放时间：周一至周日 8:00-21:00"),
        QStringLiteral("*"),
    });
}

QString EmailBodyText()
{
    // The client drops the last two characters of the file, so the body ends
    // with exactly one line break; the mail adds the signature and the date.
    return Lines({
        QStringLiteral("尊敬的读者："),
        QStringLiteral("    您委托借阅的图书已送达取书服务台，请在保留期限内持读者证到服务台办理借阅手续。"),
        QStringLiteral("    逾期未取的图书将退回原馆藏地，并记录一次委托未取。"),
    });
}

// A template line as the built-in slip lays it out: the label in 【】 padded
// to four characters' width, a fullwidth colon, then the placeholder.
QString SlipField(const QString& name, const QString& placeholder)
{
    QString label = name;
    if (name.size() == 2)
        label = name.left(1) + QStringLiteral("    ") + name.mid(1);
    else if (name.size() == 3)
        label = name.left(1) + QLatin1Char(' ') + name.mid(1, 1) + QLatin1Char(' ') + name.mid(2);
    return QStringLiteral("        【%1】：%2").arg(label, placeholder);
}

QString SlipSentence(const QString& sentence)
{
    return QStringLiteral("        ") + sentence;
}

struct SlipTemplate {
    QString file;
    QString title;
    QStringList body;
    QStringList signOff;
};

QString SlipText(const SlipTemplate& slip)
{
    QStringList lines = {QString(), QString(20, QLatin1Char(' ')) + slip.title};
    lines << slip.body << QString();
    for (const QString& placeholder : slip.signOff)
        lines << QString(26, QLatin1Char(' ')) + placeholder;
    lines << QString();
    return Lines(lines);
}

QList<SlipTemplate> SlipTemplates()
{
    const QStringList receipt = {QStringLiteral("[图书馆]"), QStringLiteral("[经手人]"), QStringLiteral("[单据日期]")};
    const QStringList notice = {QStringLiteral("[图书馆]"), QStringLiteral("[馆藏地]"), QStringLiteral("[催还日期]")};
    const QStringList reader = {
        QString(),
        SlipField(QStringLiteral("单位"), QStringLiteral("[单位]")),
        SlipField(QStringLiteral("姓名"), QStringLiteral("[姓名]")),
        SlipField(QStringLiteral("证件号"), QStringLiteral("[证件号]")),
    };
    const QStringList book = {
        SlipField(QStringLiteral("索书号"), QStringLiteral("[索书号]")),
        SlipField(QStringLiteral("条码号"), QStringLiteral("[条码号]")),
        SlipField(QStringLiteral("题名"), QStringLiteral("[题名]")),
        SlipField(QStringLiteral("责任者"), QStringLiteral("[责任者]")),
    };
    const QStringList lent = {QString(), SlipSentence(QStringLiteral("您所借阅的书刊：")), QString()};
    const QStringList overdue = reader + lent + book +
                                QStringList{SlipField(QStringLiteral("应还书日期"), QStringLiteral("[应还书日期]")),
                                            QString(), SlipSentence(QStringLiteral("请尽快将图书归还本馆！"))};
    const QStringList payer = {
        SlipField(QStringLiteral("单位"), QStringLiteral("[单位]")),
        SlipField(QStringLiteral("姓名"), QStringLiteral("[姓名]")),
        SlipField(QStringLiteral("证件号"), QStringLiteral("[证件号]")),
        QString(),
        SlipField(QStringLiteral("缴费项目"), QStringLiteral("[缴费项目]")),
        SlipField(QStringLiteral("金额"), QStringLiteral("[金额]")),
        SlipField(QStringLiteral("缴费时间"), QStringLiteral("[缴费时间]")),
    };

    return {
        {QStringLiteral("LT_ForceAsb.ini"), QStringLiteral("催还通知单"),
         reader + lent + book +
             QStringList{SlipField(QStringLiteral("原还书日期"), QStringLiteral("[原还书日期]")),
                         SlipField(QStringLiteral("要求还书日期"), QStringLiteral("[要求还书日期]")), QString(),
                         SlipSentence(QStringLiteral("请在指定还书日期前将图书归还本馆！"))},
         notice},
        {QStringLiteral("LT_ExceedAsb.ini"), QStringLiteral("催还通知单"), overdue, notice},
        {QStringLiteral("LT_RetAsb.ini"), QStringLiteral("到期提醒通知单"), overdue, notice},
        {QStringLiteral("LT_ExceedFine.ini"), QStringLiteral("超期罚款"),
         {QString(), SlipField(QStringLiteral("题名"), QStringLiteral("[题名]")),
          SlipField(QStringLiteral("财产号"), QStringLiteral("[财产号]")),
          SlipField(QStringLiteral("馆藏地"), QStringLiteral("[馆藏地]")),
          SlipField(QStringLiteral("借书日期"), QStringLiteral("[借书日期]")),
          SlipField(QStringLiteral("应还日期"), QStringLiteral("[应还日期]")),
          SlipField(QStringLiteral("还书日期"), QStringLiteral("[还书日期]")), QString(),
          SlipField(QStringLiteral("姓名"), QStringLiteral("[姓名]")),
          SlipField(QStringLiteral("证件号"), QStringLiteral("[证件号]")),
          SlipField(QStringLiteral("应罚款额"), QStringLiteral("[应罚款额]")),
          SlipField(QStringLiteral("实罚款额"), QStringLiteral("[实罚款额]")),
          SlipField(QStringLiteral("票据号"), QStringLiteral("[票据号]")),
          SlipField(QStringLiteral("明细"), QStringLiteral("[明细]"))},
         receipt},
        {QStringLiteral("LT_PrtLend.ini"), QStringLiteral("读者借阅单"),
         reader + lent + book +
             QStringList{SlipField(QStringLiteral("借阅日期"), QStringLiteral("[借阅日期]")),
                         SlipField(QStringLiteral("应还日期"), QStringLiteral("[应还日期]")),
                         SlipField(QStringLiteral("附件"), QStringLiteral("[附件]"))},
         receipt},
        {QStringLiteral("LT_PrtRet.ini"), QStringLiteral("读者还书单"),
         reader + QStringList{QString(), SlipSentence(QStringLiteral("您所归还的书刊：")), QString()} + book +
             QStringList{SlipField(QStringLiteral("借阅日期"), QStringLiteral("[借阅日期]")),
                         SlipField(QStringLiteral("应还日期"), QStringLiteral("[应还日期]")),
                         SlipField(QStringLiteral("还书日期"), QStringLiteral("[还书日期]")),
                         SlipField(QStringLiteral("超期天数"), QStringLiteral("[超期天数]")),
                         SlipField(QStringLiteral("附件"), QStringLiteral("[附件]"))},
         receipt},
        {QStringLiteral("LT_PrtMoney.ini"), QStringLiteral("读者缴费单"),
         QStringList{QString()} + payer +
             QStringList{SlipField(QStringLiteral("缴费方式"), QStringLiteral("[缴费方式]")),
                         SlipField(QStringLiteral("票据号"), QStringLiteral("[票据号]")),
                         SlipField(QStringLiteral("说明"), QStringLiteral("[说明]"))},
         receipt},
        // The printing-fee rows carry no work unit.
        {QStringLiteral("LT_PrtPrint.ini"), QStringLiteral("读者缴费单"),
         QStringList{QString()} + payer.mid(1) +
             QStringList{SlipField(QStringLiteral("缴费方式"), QStringLiteral("[缴费方式]")),
                         SlipField(QStringLiteral("票据号"), QStringLiteral("[票据号]"))},
         receipt},
        {QStringLiteral("LT_PrtReg.ini"), QStringLiteral("读者缴费单"), QStringList{QString()} + payer, receipt},
        // "[方式]" stands alone: the slip puts the words "方式：" in with the
        // method, or removes the placeholder when the row names none; "[明细]"
        // brings the names of the fees after the compensation amount.
        {QStringLiteral("LT_PrtRecp.ini"), QStringLiteral("遗失赔偿单"),
         {QString(), SlipSentence(QStringLiteral("[方式]")), QString(),
          SlipField(QStringLiteral("题名"), QStringLiteral("[题名]")),
          SlipField(QStringLiteral("责任者"), QStringLiteral("[责任者]")),
          SlipField(QStringLiteral("出版社"), QStringLiteral("[出版社]")),
          SlipField(QStringLiteral("出版年"), QStringLiteral("[出版年]")),
          SlipField(QStringLiteral("馆藏地"), QStringLiteral("[馆藏地]")),
          SlipField(QStringLiteral("索书号"), QStringLiteral("[索书号]")),
          SlipField(QStringLiteral("财产号"), QStringLiteral("[财产号]")),
          SlipField(QStringLiteral("条码号"), QStringLiteral("[条码号]")), QString(),
          SlipField(QStringLiteral("姓名"), QStringLiteral("[姓名]")),
          SlipField(QStringLiteral("证件号"), QStringLiteral("[证件号]")),
          SlipField(QStringLiteral("总额"), QStringLiteral("[总额]")),
          SlipField(QStringLiteral("赔偿额"), QStringLiteral("[明细]")),
          SlipField(QStringLiteral("票据号"), QStringLiteral("[票据号]")),
          SlipField(QStringLiteral("备注"), QStringLiteral("[备注]"))},
         receipt},
    };
}

text::IniFile NewsSettingsIni()
{
    // Timeout 0 keeps the channel check in the download queue's event-driven
    // mode, so the main window never waits on the news feed. The newest known
    // message is "now", so a fresh folder does not fetch the feed's history.
    return BuildIni({
        {QStringLiteral("NewsChannel"),
         {{QStringLiteral("CheckCycle"), QStringLiteral("30")},
          {QStringLiteral("Timeout"), QStringLiteral("0")},
          {QStringLiteral("LastNewsTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))}}},
    });
}

// One issue's release notes of this module, so that the login window's
// "查看最新更新" shows something on a new client folder. The program itself
// writes no such document; its publisher does.
QByteArray ReleaseNotesDocument()
{
    struct Note {
        const char16_t* catalog;
        const char16_t* date;
        const char16_t* level;
        const char16_t* subject;
        const char16_t* descript;
    };
    const Note notes[] = {
        {u"借阅", u"2026-11-18", u"重要", u"转借时核对原借阅读者的证件状态",
         u"原借阅读者的证件已挂失或停用时，转借不再办理，并提示原因。"},
        {u"预约", u"2026-11-20", u"一般", u"预约到书通知增加邮件方式",
         u"到书通知可按读者登记的邮箱发送，邮件签名与正文在配置中维护。"},
        {u"借阅", u"2026-11-24", u"一般", u"还书后立即显示读者的其他在借图书",
         u"还书窗口在归还成功后刷新读者的在借清单，便于一并处理。"},
        {u"界面", u"2026-11-27", u"提示", u"登录窗口可查看最新更新",
         u"点击“查看最新更新”即可按发布时间或更新分类浏览本模块的更新说明。"},
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kLineEnd +
                  QStringLiteral("<updating>") + kLineEnd + QStringLiteral("  <properties>") + kLineEnd +
                  QStringLiteral("    <property name=\"数字签名\" value=\"qz.vorlex.zi4\"/>") + kLineEnd +
                  QStringLiteral("    <property name=\"发布时间\" value=\"2026-11-30\"/>") + kLineEnd +
                  QStringLiteral("  </properties>") + kLineEnd;
    for (const Note& note : notes) {
        xml += QStringLiteral("  <item catalog=\"%1\" date=\"%2\" level=\"%3\" subject=\"%4\" descript=\"%5\"/>")
                   .arg(QString::fromUtf16(note.catalog), QString::fromUtf16(note.date),
                        QString::fromUtf16(note.level), QString::fromUtf16(note.subject),
                        QString::fromUtf16(note.descript)) +
               kLineEnd;
    }
    xml += QStringLiteral("</updating>") + kLineEnd;
    return xml.toUtf8();
}

}  // namespace

std::optional<QString> ConfiguredDsn(const QString& folder)
{
    const text::IniFile ini(text::ResolvePath(QDir::cleanPath(folder), QStringLiteral("vorlex.ini")));
    if (!ini.exists())
        return std::nullopt;
    if (ini.loadFailed())
        throw std::runtime_error(ini.loadError().toStdString());
    return ini.value(ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER")), QStringLiteral("DSN"));
}

void CheckClientFolderOptions(const ClientFolderOptions& options)
{
    CheckIniValue("the DSN", options.dsn);
    CheckIniValue("the user", options.user);
    if (const QString refusal = LIB_DbPwdRefusal(options.password); !refusal.isEmpty())
        throw std::invalid_argument(refusal.toStdString());
}

void WriteDemoClientFolder(const QString& folder, const ClientFolderOptions& options)
{
    CheckClientFolderOptions(options);

    const ClientFolder client(folder);
    for (const QString& name : kFolders)
        client.makeFolder(name);

    // The configuration file will hold the account's password.
    client.writeFile(QStringLiteral("vorlex.ini"), ConfigurationIni(options).toBytes(),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    client.writeIni(QStringLiteral("CFG/LT/LT_reader.ini"), ReaderCaptionsIni());
    client.writeIni(QStringLiteral("CFG/LT/LT_book.ini"), BookSettingsIni());
    client.writeIni(QStringLiteral("CFG/BM/BaseParam/BM_MarcIDX.ini"), SearchPathsIni());
    client.writeIni(QStringLiteral("CFG/BM/BaseParam/MarcInfo.ini"), CardLayoutIni());
    client.writeText(QStringLiteral("CFG/LT/BarReadRule.ini"), BarReadRuleText());
    client.writeText(QStringLiteral("CFG/SYS/ruleedit.txt"), RuleEditHelpText());
    client.writeText(QStringLiteral("CFG/LT/ZI4_Email_Name.ini"), EmailSignaturesText());
    client.writeText(QStringLiteral("CFG/LT/ZI4_Email_Body.ini"), EmailBodyText());
    for (const SlipTemplate& slip : SlipTemplates())
        client.writeText(QStringLiteral("CFG/LT/") + slip.file, SlipText(slip));
    client.mergeIni(QStringLiteral("InfoCenter/setting.ini"), NewsSettingsIni());
    client.writeFile(QStringLiteral("Update/借阅转办/zi4-2026-11-30.xml"), ReleaseNotesDocument());
    for (const DemoFile& file : SampleThemeFiles())
        client.writeFile(QStringLiteral("themes/") + file.path, file.bytes);
}

}  // namespace demo
