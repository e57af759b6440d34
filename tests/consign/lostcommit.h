#pragma once

// A desk's commit whose answer is lost on its way back, the server having
// kept the work, in a library without commit marks: after the reconnect,
// which the worker takes, the server cannot say whether it kept the work,
// and the worker is told so. PostgreSQL only.

#include "core/libdb.h"
#include "platform/ui/scriptedmessages.h"
#include "tests/support/pgwire.h"
#include "tests/support/testdatabase.h"

namespace desktest {

// Drops the marks and connects the client again, then loses the answer to
// its next commit of a transaction that wrote, with the worker's answers
// queued: the reconnect taken, its success, and "cannot yet be told".
inline void LoseTheNextCommitsAnswerWithoutMarks(const testsupport::TestDatabase& database, ui::ScriptedMessages& messages)
{
    database.run({QStringLiteral("DROP TABLE IF EXISTS lt_commit_mark")});
    database.connectClient();
    gOraDatabase->connection().SetCommitSentHook([](int socket) {
        if (gOraDatabase->connection().TransactionId())
            testsupport::LoseTheAnswer(socket);
    });
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("网络非正常中断，重新连接数据库？")});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QStringLiteral("数据库连接成功！")});
    messages.queueAnswer(ui::MessageAnswer::Ok, {.code = {}, .text = QString::fromUtf16(kCommitUnknownMessage).mid(1)});
}

}  // namespace desktest
