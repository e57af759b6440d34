#include "platform/db/textgate.h"

#include "platform/db/dberror.h"
#include "platform/db/sqltext.h"

namespace db {

namespace {

QString codePoint(char16_t unit)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0')).toUpper();
}

// The text of a literal token without its apostrophes, doubled ones single.
QString literalText(QStringView token)
{
    return token.mid(1, token.size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
}

bool isHeld(QStringView name)
{
    QString plain = name.trimmed().toString();
    if (plain.size() >= 2 && plain.startsWith(u'"') && plain.endsWith(u'"'))
        plain = plain.mid(1, plain.size() - 2);
    return HeldSessionSettings().contains(plain, Qt::CaseInsensitive);
}

[[noreturn]] void refuseSettingChange(const QString& name)
{
    throw DbError(ora::InvalidAlterSessionOption,
                  QStringLiteral("invalid option for ALTER SESSION: %1 is held as the client set it at connect "
                                 "(the text the client sends depends on it)")
                      .arg(name));
}

}  // namespace

void RequireSendableText(QStringView text, QStringView what)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == 0) {
            throw DbError(ora::InvalidCharacter,
                          QStringLiteral("invalid character: %1 holds a NUL character (U+0000), which the database "
                                         "does not store")
                              .arg(what));
        }
        if (!QChar::isSurrogate(unit))
            continue;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        // Oracle's own word for a character cut in half on its way to the
        // server: half of a UTF-16 surrogate pair is exactly that, and no
        // conversion to the server's UTF-8 can carry it.
        throw DbError(ora::PartialMultibyteCharacter,
                      QStringLiteral("partial multibyte character: %1 holds half of a surrogate pair (%2 at "
                                     "character %3) that is no character")
                          .arg(what, codePoint(unit))
                          .arg(i + 1));
    }
}

void RequireSendableStatement(const QString& sql, const BindList& binds)
{
    RequireSendableText(sql, u"the statement");
    for (const BindValue& bind : binds) {
        if (bind.value.isText())
            RequireSendableText(bind.value.textRef(), QString(QStringLiteral("the value of :") + bind.name));
    }
}

const QStringList& HeldSessionSettings()
{
    static const QStringList names = {
        QStringLiteral("standard_conforming_strings"),  // a backslash in a literal is a backslash
        QStringLiteral("backslash_quote"),              // \' is never an apostrophe
        QStringLiteral("client_encoding"),              // the text travels as UTF-8
        QStringLiteral("datestyle"),                    // dates come back as the layer reads them
    };
    return names;
}

void RequireSessionSettingsKept(const SqlTokens& tokens, const BindList& binds)
{
    using Kind = SqlToken::Kind;
    const size_t n = tokens.count();
    if (n == 0)
        return;

    if (tokens.isWord(0, QLatin1String("SET"))) {
        size_t i = 1;
        if (tokens.isWord(i, QLatin1String("SESSION")) || tokens.isWord(i, QLatin1String("LOCAL")))
            ++i;
        if (tokens.isWord(i, QLatin1String("NAMES")))
            refuseSettingChange(QStringLiteral("client_encoding"));
        if (i < n && isHeld(tokens.text(i)))
            refuseSettingChange(tokens.text(i).toString());
        return;
    }
    if (tokens.isWord(0, QLatin1String("RESET"))) {
        if (tokens.isWord(1, QLatin1String("ALL")))
            refuseSettingChange(HeldSessionSettings().join(QLatin1String(", ")));
        if (n > 1 && isHeld(tokens.text(1)))
            refuseSettingChange(tokens.text(1).toString());
        return;
    }
    if (tokens.isWord(0, QLatin1String("DISCARD")) && tokens.isWord(1, QLatin1String("ALL")))
        refuseSettingChange(HeldSessionSettings().join(QLatin1String(", ")));

    // The function and the view may be named quoted too ("set_config"(...)).
    const auto names = [&tokens](size_t i, QLatin1String word) {
        if (tokens.isWord(i, word))
            return true;
        if (!tokens.isKind(i, Kind::QuotedName) || tokens.at(i).length != word.size() + 2)
            return false;
        return tokens.text(i).mid(1, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    };
    // A block of code the server runs (DO, a function's body) is a literal to
    // the tokenizer: one that names a held setting is refused whole.
    const bool serverCode = tokens.isWord(0, QLatin1String("DO")) || tokens.isWord(0, QLatin1String("CREATE"));
    // Most statements name neither: the words are looked for among the
    // tokens, whose lengths turn nearly all of them away at once, rather
    // than by a case-blind search of the whole text, which cost a short
    // select a tenth of its time.
    if (!serverCode) {
        bool named = false;
        for (size_t i = 0; i < n && !named; ++i)
            named = names(i, QLatin1String("set_config")) || names(i, QLatin1String("pg_settings"));
        if (!named)
            return;
    }
    bool changesSettings = false;
    for (size_t i = 0; i < n; ++i) {
        if (names(i, QLatin1String("set_config"))) {
            changesSettings = true;
            // The name must be there to be read: a computed one cannot be checked.
            size_t name = i + 1;
            if (tokens.isKind(name, Kind::OpenParen))
                ++name;
            if (!(tokens.isKind(name, Kind::String) || tokens.isKind(name, Kind::Bind)) || !tokens.isKind(name + 1, Kind::Comma))
                refuseSettingChange(QStringLiteral("a setting named by an expression"));
        } else if (names(i, QLatin1String("pg_settings")) && tokens.isWord(0, QLatin1String("UPDATE"))) {
            refuseSettingChange(QStringLiteral("pg_settings"));
        } else if (serverCode && tokens.isKind(i, Kind::String)) {
            const QString body = tokens.text(i).toString();
            for (const QString& held : HeldSessionSettings()) {
                if (body.contains(held, Qt::CaseInsensitive))
                    refuseSettingChange(held);
            }
        }
    }
    if (!changesSettings)
        return;
    for (size_t i = 0; i < n; ++i) {
        if (tokens.isKind(i, Kind::String) && isHeld(literalText(tokens.text(i))))
            refuseSettingChange(literalText(tokens.text(i)).trimmed());
    }
    for (const BindValue& bind : binds) {
        if (bind.value.isText() && isHeld(bind.value.textRef()))
            refuseSettingChange(bind.value.textRef().trimmed());
    }
}

}  // namespace db
