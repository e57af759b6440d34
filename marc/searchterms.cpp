/*
 * Turns a typed search term into what the search windows compare with index terms: stop-word
 * removal driven by gStopword and the CNMARC index groups, a character count fitting a code-page
 * byte limit, EAN, ISBN and ISSN conversions, and the SQL literal chosen by storage kind. The
 * functions keep no state of their own and only read process-wide tables, except
 * BM_LoadSearchPaths, which rewrites gSearchPath.
 */
#include "marc/searchterms.h"

#include "core/config.h"
#include "core/lasterror.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/startupreaders.h"
#include "core/unicodemarc.h"
#include "marc/marcpara.h"
#include "marc/marcstorage.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/runtime/strings.h"
#include "platform/text/codepage.h"
#include "platform/text/inifile.h"
#include "platform/text/paths.h"

#include <QStringList>

#include <algorithm>

namespace {

// The third field of a search path, read as the runtime's CInt reads a text.
qint16 searchPathNumber(const QString& field)
{
    // An empty or absent third field gives 0; text that is not a number raises type mismatch,
    // which BM_LoadSearchPaths catches to stop reading.
    if (field.isEmpty())
        return 0;
    const std::optional<double> number = rt::ParseNumber(field);
    if (!number)
        throw RuntimeError(vbErr::TypeMismatch);
    return rt::CInt(*number);
}

QString removeCharacters(const QString& text, const QString& characters)
{
    if (characters.isEmpty())
        return text;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!characters.contains(c))
            kept += c;
    }
    return kept;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of the publisher part of an ISBN of group 7, told by its first
// digit. Any other character leaves it empty.
qsizetype publisherLength(QChar first)
{
    switch (first.unicode()) {
    case u'0':
        return 2;
    case u'1':
    case u'2':
    case u'3':
        return 3;
    case u'4':
    case u'5':
    case u'6':
    case u'7':
        return 4;
    case u'8':
        return 5;
    case u'9':
        return 6;
    default:
        return 0;
    }
}

// The ISBN-10 check digit of nine digits: weights 10 down to 2, modulo 11.
QChar isbn10CheckDigit(const QString& body)
{
    int sum = 0;
    for (qsizetype i = 0; i < 9; ++i)
        sum += (body[i].unicode() - u'0') * static_cast<int>(10 - i);
    // A sum divisible by 11 gives 11 here, hence '0'; remainder 1 gives 10, written 'X'. For
    // "750123456" the sum is 192, 192 % 11 = 5, check 6.
    const int check = 11 - sum % 11;
    if (check == 10)
        return u'X';
    if (check == 11)
        return u'0';
    return QChar(u'0' + check);
}

}  // namespace

bool BM_LoadSearchPaths()
{
    const QString path = text::ResolvePath(LIB_GetEnv(17).toText(), QStringLiteral("BM_MarcIDX.ini"));
    const QString section = QStringLiteral("使用检索途径");
    const text::IniFile ini(path);
    // The search windows list entries 0 .. gintSearchPathCount - 1 as the
    // login counted them; a file that has lost lines since must not leave them
    // reading past the end of the list.
    const auto keepAtLeastTheCounted = [](size_t read) {
        // The list ends with exactly max(read, count) entries, a negative count taken as 0: a
        // shorter list is padded, a longer one cut.
        gSearchPath.resize(std::max(read, static_cast<size_t>(std::max<qint16>(gintSearchPathCount, 0))));
    };
    size_t read = 0;
    try {
        for (int i = 0;; ++i) {
            // Keys are the 1-based index zero-padded to three digits: i = 0 reads "001", i = 11
            // reads "012".
            const QString value = ini.value(section, QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString(),
                                            text::kProfileBufferBytes);
            if (value.isEmpty())
                break;
            const QStringList parts = value.split(u':');
            const qint16 number = searchPathNumber(parts.size() > 2 ? parts[2] : QString());
            if (gSearchPath.size() <= static_cast<size_t>(i))
                gSearchPath.resize(static_cast<size_t>(i) + 1);
            gSearchPath[static_cast<size_t>(i)] = {parts.size() > 1 ? parts[1] : QString(), parts[0], number};
            read = static_cast<size_t>(i) + 1;
        }
        // The list is resized only after at least one key was read, so an ini without "001" leaves
        // it untouched.
        if (read > 0)
            keepAtLeastTheCounted(read);
    } catch (const RuntimeError& error) {
        if (read > 0)
            keepAtLeastTheCounted(read);
        Err.Set(error);
        LIB_ErrorHandle();
        LIB_WriteLogFile(QString(), QStringLiteral("初始化编目数据参数出错，请请恢复cfg\\bm\\baseparam。"), 0);
        LIB_WriteLogFile(QString(), QStringLiteral("文件出错在") + path, 0);
    }
    return true;
}

bool BM_IsStopwordGroup(const QString& groupCode)
{
    for (const MarcParaRow& row : gMarcIdxPara[0]) {
        // The first row whose group matches decides, whatever flags later rows with the same code
        // carry.
        if (row.Grp == groupCode)
            return row.StopwordFlag == 1;
    }
    return false;
}

QString BM_RemoveStopwords(const QString& term)
{
    QString text = rt::Trim(term);
    if (text.isEmpty())
        return QString();
    text = removeCharacters(text, gStopword[2]);
    text = removeCharacters(text, gStopword[3]);

    // Commas around the list and each word make matches whole-word: gStopword 0 "THE,OF" becomes
    // ",THE,OF,", so "the" matches as ",THE," while "THEORY" does not.
    const QString stopwords = u',' + gStopword[0] + u',';
    QStringList kept;
    for (const QString& word : rt::Trim(text).split(u' ', Qt::SkipEmptyParts)) {
        if (!stopwords.contains(u',' + word.toUpper() + u','))
            kept.append(word);
    }
    text = rt::Trim(kept.join(u' '));

    for (const QString& item : gStopword[1].split(u',')) {
        const QString stopString = rt::Trim(item);
        if (!stopString.isEmpty())
            text.remove(stopString);
    }
    return text;
}

qint16 BM_CharsWithinBytes(const QString& text, qint16 byteLimit)
{
    qsizetype bytes = 0;
    qsizetype end = -1;  // the length of the kept part, once the limit is reached
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        // A lone surrogate has no code-page form, so it is counted as two bytes instead of being
        // converted.
        bytes += !pair && text[i].isSurrogate() ? 2 : text::CodePageLength(text.mid(i, units));
        // Reaching the limit exactly keeps this character, passing it keeps only those before.
        // With "ab c" and limit 3 the blank fills byte 3, end is 3, and trimming below gives 2.
        if (bytes == byteLimit) {
            end = i + units;
            break;
        }
        if (bytes > byteLimit) {
            end = i;
            break;
        }
        i += units;
    }
    // The limit was never reached: length + 1, capped to fit qint16. A text ending exactly at the
    // limit returns its length from the branch above instead.
    if (end < 0)
        return static_cast<qint16>(std::min<qsizetype>(text.size() + 1, 32767));
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return static_cast<qint16>(std::min<qsizetype>(end, 32767));
}

QString BM_EanToIsbn(const QString& term)
{
    if (term.size() != 13)
        return term;
    const QStringView prefix = QStringView(term).left(3);
    if (prefix == u"978") {
        const QString body = term.mid(3, 9);
        // "9787501234566": body "750123456", body[1] '5' gives the 4-digit publisher "5012",
        // leaving "3456"; the group is always taken as the single first digit.
        const qsizetype publisher = publisherLength(body[1]);
        QString isbn = body.left(1) + u'-' + body.mid(1, publisher) + u'-' + body.mid(1 + publisher) + u'-';
        // Without nine ASCII digits the check digit is left off, since isbn10CheckDigit reads each
        // character as a digit.
        if (std::all_of(body.begin(), body.end(), isAsciiDigit))
            isbn += isbn10CheckDigit(body);
        return isbn;
    }
    if (prefix == u"977")
        return term.mid(3, 4) + u'-' + term.mid(7, 3);
    return term;
}

QString BM_IsbnSearchForm(const QString& term)
{
    const bool hyphenated = term.contains(u'-');
    if (hyphenated && term.size() == 13)
        return QStringLiteral("978-") + term.left(12);
    if (hyphenated && term.size() == 17)
        return term.startsWith(QLatin1String("979")) ? QString() : term.mid(4, 12);
    if (!hyphenated && term.size() == 10)
        return QStringLiteral("978") + term.left(9);
    if (!hyphenated && term.size() == 13) {
        if (term.startsWith(QLatin1String("977")))
            return term.mid(3, 7);
        return term.startsWith(QLatin1String("979")) ? QString() : term.mid(3, 9);
    }
    return QString();
}

QString BM_SqlTextLiteral(const QString& term)
{
    // A term no index term can hold gives the literal that matches nothing,
    // in either storage: escaped for unistr, half of a surrogate pair would
    // only fail on the server.
    const QString literal = LIB_SqlQuoteLookup(term);
    if (!gblnUnicodeMarc || (literal == u"''" && !term.isEmpty()))
        return literal;
    // The text quoted here holds only backslashes and hexadecimal digits, whatever the term
    // contains.
    return QStringLiteral("unistr(") + LIB_SqlQuote(BM_UnistrEscape(term)) + u')';
}
