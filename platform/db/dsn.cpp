/*
 * Turns the DSN text of the configuration into a Dsn. Parse picks the backend by its prefix. For
 * SQLite it resolves the path against the client folder; for PostgreSQL it takes host, port and
 * database from the URL. It then passes the text after "?" to readOptions. Every refusal goes
 * through unresolved, which throws ORA-12154 with the text masked by shownDsn, so a caller never
 * gets a half-filled Dsn.
 */
#include "platform/db/dsn.h"

#include "platform/db/dberror.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace db {

namespace {

// The DSN as a message may show it: an account written into it, which the
// layer refuses, is not repeated into logs.
QString shownDsn(const QString& text)
{
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    const qsizetype at = text.lastIndexOf(u'@');
    if (scheme >= 0 && at > scheme)
        return text.left(scheme + 3) + QStringLiteral("***") + text.mid(at);
    return text;
}

[[noreturn]] void unresolved(const QString& text)
{
    throw DbError(ora::UnresolvedIdentifier,
                  QStringLiteral("TNS:could not resolve the connect identifier specified (%1)").arg(shownDsn(text)));
}

// A number of milliseconds, at least the least the option takes.
int milliseconds(const QString& value, int least, const QString& text)
{
    bool ok = false;
    const int ms = value.toInt(&ok);
    // Text that is not a whole int, or a value below least, refuses the DSN: 0 is accepted for
    // statement_timeout but not for lock_timeout.
    if (!ok || ms < least)
        unresolved(text);
    return ms;
}

void readOptions(Dsn& dsn, const QString& query, const QString& text)
{
    const QUrlQuery options(query);
    // SQLite takes only lock_timeout; a server option on a SQLite DSN falls to the final else and
    // refuses it. A key given twice keeps its last value.
    const bool server = dsn.backend == Backend::Postgres;
    for (const auto& [key, value] : options.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("lock_timeout")) {
            dsn.lockTimeoutMs = milliseconds(value, 1, text);
        } else if (key == QLatin1String("statement_timeout") && server) {
            dsn.statementTimeoutMs = milliseconds(value, 0, text);
        } else if (key == QLatin1String("tcp_user_timeout") && server) {
            dsn.tcpUserTimeoutMs = milliseconds(value, 1, text);
        } else if (key == QLatin1String("schema") && server) {
            // Only a plain identifier is taken: "public" passes, while "my-schema" or an empty
            // value refuses the DSN.
            static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (!plainName.match(value).hasMatch())
                unresolved(text);
            dsn.schema = value;
        } else {
            unresolved(text);
        }
    }
}

}  // namespace

Dsn Dsn::Parse(const QString& text, const QString& clientFolder)
{
    const QString trimmed = text.trimmed();
    Dsn dsn;
    if (trimmed.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        dsn.backend = Backend::Sqlite;
        QString rest = trimmed.mid(7);
        const qsizetype question = rest.indexOf(u'?');
        if (question >= 0) {
            readOptions(dsn, rest.mid(question + 1), text);
            rest = rest.left(question);
        }
        // Backslashes become slashes so QDir reads "data\lib.db" as a relative path; cleanPath
        // then drops "." and ".." parts of the absolute result.
        rest.replace(u'\\', u'/');
        if (rest.isEmpty())
            unresolved(text);
        dsn.path = QDir::cleanPath(QDir(clientFolder).absoluteFilePath(rest));
        return dsn;
    }
    if (trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        dsn.backend = Backend::Postgres;
        const QUrl url(trimmed, QUrl::StrictMode);
        // An account written into the URL refuses the DSN, as does a URL that strict parsing
        // rejects or one with no host.
        if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
            unresolved(text);
        dsn.host = url.host();
        dsn.port = url.port(5432);
        // The path without its leading slash: "/lib" gives "lib", while "/" (empty) and "/a/b" (a
        // slash) are refused below.
        dsn.database = url.path().mid(1);
        if (dsn.database.isEmpty() || dsn.database.contains(u'/'))
            unresolved(text);
        readOptions(dsn, url.query(), text);
        return dsn;
    }
    unresolved(text);
}

}  // namespace db
