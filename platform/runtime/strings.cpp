/*
 * Implements the 1-based text functions over QStringView. Each refused argument becomes error 5
 * through RaiseInvalidProcedureCall. Positions become Qt's 0-based indexes by subtracting one, and
 * Qt's -1 for "not found" turns back into 0 by adding one.
 */
#include "platform/runtime/strings.h"

#include "platform/runtime/invalidcall.h"
#include "platform/runtime/runtimeerror.h"

namespace rt {

QString LTrim(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.mid(start).toString();
}

QString RTrim(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end).toString();
}

QString Trim(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == u' ')
        ++start;
    while (end > start && text[end - 1] == u' ')
        --end;
    return text.mid(start, end - start).toString();
}

QString Mid(QStringView text, qsizetype start, qsizetype length)
{
    // Mid("Hello", 2, 3): the index is 1, available is 4 and qMin gives 3, so the result is "ell".
    // A start of Len + 1 leaves available at 0 and gives "".
    if (start < 1 || length < -1)
        RaiseInvalidProcedureCall();
    if (start > text.size())
        return {};
    const qsizetype available = text.size() - (start - 1);
    return text.mid(start - 1, length == -1 ? available : qMin(length, available)).toString();
}

QString Left(QStringView text, qsizetype length)
{
    if (length < 0)
        RaiseInvalidProcedureCall();
    return text.left(length).toString();
}

QString Right(QStringView text, qsizetype length)
{
    if (length < 0)
        RaiseInvalidProcedureCall();
    return text.right(length).toString();
}

qsizetype InStr(qsizetype start, QStringView text, QStringView find)
{
    if (start < 1)
        RaiseInvalidProcedureCall();
    if (text.isEmpty() || start > text.size() + 1)
        return 0;
    if (find.isEmpty())
        return start;
    // InStr(2, "abcabc", "bc") searches from index 1, finds 1 and returns 2. No match gives -1 + 1
    // = 0.
    return text.indexOf(find, start - 1) + 1;
}

qsizetype InStr(QStringView text, QStringView find)
{
    return InStr(1, text, find);
}

qsizetype InStrRev(QStringView text, QStringView find, qsizetype start)
{
    if (start == 0 || start < -1)
        RaiseInvalidProcedureCall();
    if (start == -1)
        start = text.size();
    if (text.isEmpty() || start > text.size())
        return 0;
    if (find.isEmpty())
        return start;
    // Cutting the text at start keeps only matches that end there. InStrRev("abcabc", "bc", 4)
    // searches "abca" and returns 2.
    return text.left(start).lastIndexOf(find) + 1;
}

QString OneLine(QStringView text)
{
    QString flat = text.toString();
    // The pair is replaced before the lone characters, so CR LF yields one blank, not two.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(u'\r', u' ');
    flat.replace(u'\n', u' ');
    return flat;
}

}  // namespace rt
