#pragma once

#include "platform/db/rowset.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace db {

class SqlTokens;

// Every statement text and every bound text passes here before a backend
// sees it, so that what is sent means what the layer's tokenizer read.

// Refuses text the backends would not take as it is: an unpaired UTF-16
// surrogate (the drivers' conversions to UTF-8 drop or replace it, and the
// SQLite driver takes the next character with it, an apostrophe among them),
// and the NUL character (libpq ends the statement there, SQLite keeps it).
// "what" names the text in the message ("the statement", "the value of :NAME").
// Throws DbError: ORA-29275 or ORA-00911.
void RequireSendableText(QStringView text, QStringView what);

// The statement text and each bound text value, as RequireSendableText.
void RequireSendableStatement(const QString& sql, const BindList& binds);

// The session settings the layer's quoting and parsing depend on (names as
// PostgreSQL spells them, lower case). They are set at connect and held.
const QStringList& HeldSessionSettings();

// Refuses a statement that would change a held session setting: SET or
// RESET of one (RESET ALL and DISCARD ALL among them, and SET NAMES, the
// other spelling of the client encoding), or set_config / an UPDATE of
// pg_settings that names one. Throws DbError ORA-02248.
void RequireSessionSettingsKept(const SqlTokens& tokens, const BindList& binds);

}  // namespace db
