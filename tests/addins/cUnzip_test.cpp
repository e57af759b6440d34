/*
 * Tests cUnzip and the free functions beside it: listing an archive into a 1-based table of rows,
 * extracting the selected rows into a folder, and the callbacks that turn driver messages into the
 * object's events. Archives are built either with libzip through WriteArchive or with
 * testsupport::WritePackage, and WriteLies alters an entry's recorded size or CRC after it is
 * written. The fixture gives each test a temporary folder, the archive's path inside it and a
 * nested target folder made in SetUp. Tests answer the object through Qt signals connected to
 * recording lambdas. The callback tests point the module's mCurrentUnzip at a local object, and
 * the memory test runs its extraction in a child process.
 */
#include "addins/cUnzip.h"
#include "addins/mUnzip.h"
#include "core/errorraise.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"
#include "tests/support/childpeak.h"
#include "tests/support/packages.h"
#include "tests/support/runtimeerrors.h"
#include "tests/support/str.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <list>
#include <optional>

namespace {

using testsupport::RaisedError;

using testsupport::Str;

// One entry of an archive a test builds. The name is given as the bytes the
// archive holds; only a UTF-8 entry carries the flag that says so.
struct Entry {
    // File adds content, Folder goes through zip_dir_add with no content, and Link is a file whose
    // content is the link's target and whose attributes mark it as a symbolic link.
    enum class Kind { File, Folder, Link };
    // Passed to libzip unchanged, so a test can give code-page bytes, backslashes or names that
    // climb out of the folder.
    QByteArray name;
    // Tests that give only a name get this text, which the extraction checks read back, as for
    // y/z/addin.xml.
    QByteArray content = "content";
    Kind kind = Kind::File;
    // False stores the name with the CP437 flag, so bytes from text::ToCodePage go in without the
    // UTF-8 mark.
    bool utf8 = false;
    // Left empty the entry is stored plainly; any other value turns on traditional PKWARE
    // encryption with these bytes.
    QByteArray password = {};
};

// Builds the archive at path, truncating any file already there. An ASSERT in this void helper
// only returns from it, so a failed build marks the test failed while the caller goes on.
void WriteArchive(const QString& path, const std::vector<Entry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    // A std::list keeps each element in place as more are appended, so the pointer handed to every
    // source stays valid until zip_close.
    std::list<QByteArray> contents;  // the sources read them at the close
    for (const Entry& entry : entries) {
        // The encoding flag decides whether libzip records the name as UTF-8 or as CP437.
        const zip_flags_t encoding = entry.utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        if (entry.kind == Entry::Kind::Folder) {
            // Folder names in the tests end in "/" and carry no content.
            ASSERT_GE(zip_dir_add(archive, entry.name.constData(), encoding), 0) << entry.name.constData();
            continue;
        }
        contents.push_back(entry.content);
        // A free flag of 0 leaves the buffer owned by the list rather than by libzip.
        zip_source_t* source = zip_source_buffer(archive, contents.back().constData(),
                                                 static_cast<zip_uint64_t>(contents.back().size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, encoding);
        ASSERT_GE(index, 0) << entry.name.constData() << ": " << zip_strerror(archive);
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.kind == Entry::Kind::Link) {
            // The Unix mode sits in the high 16 bits of the external attributes; S_IFLNK with 0777
            // marks the entry as a link, so an extractor that honoured it would create one.
            ASSERT_EQ(zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16),
                      0);
        }
        // Encryption is set per entry after it is added, so it needs the index zip_file_add
        // returned.
        if (!entry.password.isEmpty()) {
            ASSERT_EQ(zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, entry.password.constData()), 0);
        }
    }
    // Everything is compressed and written here; on failure the archive stays open, so
    // zip_strerror can still report why.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Standard reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at the
// end, the form zip entries carry, so it can be set against FileCRC.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is folded in only after a 1 bit is shifted out, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A file that cannot be opened reads as "<missing>", so absence shows in an ordinary string
// comparison, as the password cases expect for one.txt.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class UnzipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        archivePath = dir.filePath(QStringLiteral("sample.hpz"));
        // Two levels deep inside the temporary folder, so names that climb one or two levels
        // (../x.txt, a/../../x2.txt) would land in out/addins, still inside the temporary folder
        // where the test can look for them.
        target = dir.filePath(QStringLiteral("out/addins/sample"));
        ASSERT_TRUE(QDir().mkpath(target));
    }

    // The rows as "folder|name", in table order.
    static QStringList Rows(const cUnzip& unzip)
    {
        QStringList rows;
        // Rows are numbered from 1 to FileCount inclusive.
        for (qint32 i = 1; i <= unzip.FileCount(); ++i)
            rows << unzip.FileDirectory(i) + u'|' + unzip.FileName(i);
        return rows;
    }

    // Removed with everything in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString archivePath;
    QString target;
};

TEST_F(UnzipTest, listing_gives_a_row_per_file_and_none_for_folders_or_paths_that_leave_the_folder)
{
    // A fresh random name for the absolute entry, so a file written at the filesystem root can be
    // found without clashing with anything there.
    const QString outside = QStringLiteral("vorlex-unzip-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    WriteArchive(archivePath,
                 {{"a/", {}, Entry::Kind::Folder},
                  {"a/addin.xml", "<addin/>"},
                  {"readme.txt", QByteArray(300, 'r')},
                  {"a/b/c.txt"},
                  {text::ToCodePage(QStringLiteral("插件/说明.txt"))},
                  {QStringLiteral("主题/theme.xml").toUtf8(), "t", Entry::Kind::File, true},
                  {"x/addin.xml"},
                  {"y\\z\\addin.xml"},
                  {"../x.txt"},
                  {"/" + outside.toUtf8()},
                  {"a/../../x2.txt"},
                  {"..\\x3.txt"},
                  {"C:/win.txt"},
                  {"link", "/etc/passwd", Entry::Kind::Link}});
    cUnzip unzip;
    unzip.setZipFile(archivePath);
    unzip.Directory();
    // Eight rows: the folder entry and all five names that climb out, are absolute or carry a
    // drive give none, a backslash name keeps its backslashes, code-page and UTF-8 names decode
    // alike, and the link is an ordinary row.
    EXPECT_EQ(Rows(unzip), (QStringList{QStringLiteral("a|addin.xml"), QStringLiteral("|readme.txt"),
                                        QStringLiteral("a\\b|c.txt"), QStringLiteral("插件|说明.txt"),
                                        QStringLiteral("主题|theme.xml"), QStringLiteral("x|addin.xml"),
                                        QStringLiteral("y\\z|addin.xml"), QStringLiteral("|link")}));
    // JoinZipPath turns the backslash folder back into a slash path: "a\b" and "c.txt" give
    // "a/b/c.txt".
    EXPECT_EQ(Str(JoinZipPath(unzip.FileDirectory(3), unzip.FileName(3))), "a/b/c.txt");
    // The name lookup ignores case.
    EXPECT_TRUE(unzip.IsExistFile(QStringLiteral("ADDIN.XML")));
    // "b" occurs only as a folder component, never as a file name, so it is not found.
    EXPECT_FALSE(unzip.IsExistFile(QStringLiteral("b")));
    QStringList folders;
    // The test expects three case-insensitive matches, with the folders filled after an empty
    // first element.
    EXPECT_EQ(unzip.GetFilePath(QStringLiteral("Addin.xml"), folders), 3);
    EXPECT_EQ(folders, (QStringList{QString(), QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("y\\z")}));

    // The row's fields: the compressed size, the CRC of the content, the method.
    const qint32 readme = 2;
    // The 300 repeated bytes compress well, so FileSize is below 300 while the ratio is above 50.
    EXPECT_LT(unzip.FileSize(readme), 300);
    EXPECT_GT(unzip.FileCompressionRatio(readme), 50);
    // FilePackedSize is derived: FileSize times the ratio divided by 100, as in the callback test
    // where 6 and 40 give 2.
    EXPECT_EQ(unzip.FilePackedSize(readme), unzip.FileSize(readme) * unzip.FileCompressionRatio(readme) / 100);
    EXPECT_EQ(static_cast<quint32>(unzip.FileCRC(1)), Crc32("<addin/>"));
    EXPECT_EQ(Str(unzip.FileCompressionMethod(readme)), "Defl:N");
    // The listing carries no seconds, so the time always comes out with second 0.
    EXPECT_EQ(unzip.FileDate(readme).time().second(), 0);
    EXPECT_TRUE(unzip.FileDate(readme).isValid());
    EXPECT_FALSE(unzip.FileEncrypted(readme));
    // Rows start selected.
    EXPECT_TRUE(unzip.FileSelected(readme));
    // 0, 9 (one past the eight rows) and -1 each raise SubscriptOutOfRange, for reading and for
    // selecting alike.
    for (const qint32 index : {0, 9, -1}) {
        const std::optional<RuntimeError> error = RaisedError([&] { unzip.FileName(index); });
        ASSERT_TRUE(error) << index;
        EXPECT_EQ(error->number(), vbErr::SubscriptOutOfRange);
        EXPECT_TRUE(RaisedError([&] { unzip.setFileSelected(index, false); }));
    }

    // Listing again appends; writing the archive's name, even the same one, empties.
    unzip.Directory();
    // Eight rows listed twice.
    EXPECT_EQ(unzip.FileCount(), 16);
    unzip.setZipFile(archivePath);
    EXPECT_EQ(unzip.FileCount(), 0);
    EXPECT_FALSE(unzip.IsExistFile(QStringLiteral("addin.xml")));
    EXPECT_EQ(unzip.GetFilePath(QStringLiteral("addin.xml"), folders), 0);

    // And nothing of what would leave the folder is written when all is extracted.
    unzip.setUnzipFolder(target);
    unzip.setUseFolderNames(true);
    EXPECT_FALSE(unzip.Unzip());  // some entries were passed over
    EXPECT_EQ(ReadFile(target + QStringLiteral("/a/addin.xml")).toStdString(), "<addin/>");
    EXPECT_EQ(ReadFile(target + QStringLiteral("/插件/说明.txt")).toStdString(), "content");
    EXPECT_EQ(ReadFile(target + QStringLiteral("/主题/theme.xml")).toStdString(), "t");
    EXPECT_EQ(ReadFile(target + QStringLiteral("/y/z/addin.xml")).toStdString(), "content");
    // The link entry arrives as a regular file whose content is the target's path.
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(ReadFile(target + QStringLiteral("/link")).toStdString(), "/etc/passwd");
    // Each place a climbing, absolute or drive-prefixed name could have reached, including a "C:"
    // folder under the target.
    for (const QString& escaped : {dir.filePath(QStringLiteral("out/addins/x.txt")), dir.filePath(QStringLiteral("out/addins/x2.txt")),
                                   dir.filePath(QStringLiteral("out/addins/x3.txt")), QStringLiteral("/") + outside,
                                   target + QStringLiteral("/C:")})
        EXPECT_FALSE(QFileInfo::exists(escaped)) << Str(escaped);
}

TEST_F(UnzipTest, extraction_writes_the_selected_rows_keeps_existing_files_and_reports_its_success)
{
    WriteArchive(archivePath, {{"addin/addin.xml", "new"}, {"addin/bin/a.dll", "dll"}, {"readme.txt", "read me"}});
    cUnzip unzip;
    // Without an archive nothing is done.
    EXPECT_FALSE(unzip.Unzip());
    // A missing archive lists nothing, and Unzip still reports failure once a folder is set.
    unzip.setZipFile(dir.filePath(QStringLiteral("missing.hpz")));
    unzip.Directory();
    EXPECT_EQ(unzip.FileCount(), 0);
    unzip.setUnzipFolder(target);
    EXPECT_FALSE(unzip.Unzip());

    unzip.setZipFile(archivePath);
    unzip.Directory();
    ASSERT_EQ(unzip.FileCount(), 3);
    struct Case {
        const char* what;
        std::vector<bool> selected;
        bool folders;
        QStringList written;  // relative to the target, sorted
    };
    // In the flat case the folder names are dropped, so the two selected entries land side by side
    // in the target.
    const Case cases[] = {
        {"all, in folders", {true, true, true}, true,
         {QStringLiteral("addin/addin.xml"), QStringLiteral("addin/bin/a.dll"), QStringLiteral("readme.txt")}},
        {"one left out", {true, false, true}, true, {QStringLiteral("addin/addin.xml"), QStringLiteral("readme.txt")}},
        {"none", {false, false, false}, true, {}},
        {"flat", {true, true, false}, false, {QStringLiteral("a.dll"), QStringLiteral("addin.xml")}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty target.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        for (qint32 i = 1; i <= 3; ++i)
            unzip.setFileSelected(i, c.selected[static_cast<size_t>(i - 1)]);
        unzip.setUseFolderNames(c.folders);
        EXPECT_TRUE(unzip.Unzip()) << c.what;
        QStringList written;
        // Only one level is walked; inside each subfolder just the two paths this archive can
        // produce are looked for.
        for (const QFileInfo& file : QDir(target).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Dirs)) {
            if (file.isDir()) {
                QDir sub(file.filePath());
                for (const QString& relative : QStringList{QStringLiteral("addin.xml"), QStringLiteral("bin/a.dll")})
                    if (QFileInfo(sub.filePath(relative)).isFile())
                        written << file.fileName() + u'/' + relative;
            } else {
                written << file.fileName();
            }
        }
        written.sort();
        EXPECT_EQ(written, c.written) << c.what;
    }

    // An existing file: kept without either option, replaced when asked to.
    for (qint32 i = 1; i <= 3; ++i)
        unzip.setFileSelected(i, true);
    unzip.setUseFolderNames(true);
    const QString existing = target + QStringLiteral("/addin/addin.xml");
    QDir().mkpath(QFileInfo(existing).absolutePath());
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QStringList prompts;
    // Whatever the handler writes back is the prompt's answer; it starts as the no-replace answer.
    qint32 answer = unzip::IDM_REPLACE_NO;
    // Records each prompted name with the response value it arrived with, then answers.
    QObject::connect(&unzip, &cUnzip::OverwritePrompt, [&](const QString& name, qint32* response) {
        prompts << name + QStringLiteral("=") + QString::number(*response);
        *response = answer;
    });
    // Without prompting or overwriting, an existing file is kept silently and no prompt is raised.
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadFile(existing).toStdString(), "old");
    EXPECT_TRUE(prompts.isEmpty());
    unzip.setPromptToOverwrite(true);
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadFile(existing).toStdString(), "old");
    // The prompt names the file in its backslash form, and the response arrives holding 100 before
    // the handler answers.
    EXPECT_TRUE(prompts.contains(QStringLiteral("addin\\addin.xml=100"))) << Str(prompts.join(u','));
    answer = unzip::IDM_REPLACE_YES;
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadFile(existing).toStdString(), "new");
    unzip.setPromptToOverwrite(false);
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Overwriting replaces the file with no prompt at all.
    unzip.setOverwriteExisting(true);
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadFile(existing).toStdString(), "new");
    // A link already standing in the folder is replaced, never written through.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("safe");
    }
    QFile::remove(target + QStringLiteral("/readme.txt"));
    // readme.txt becomes a symbolic link to a file outside the target.
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral("/readme.txt")));
    EXPECT_TRUE(unzip.Unzip());
    EXPECT_EQ(ReadFile(victim).toStdString(), "safe");
    // The link itself is replaced by a regular file, and the file it pointed to keeps its text.
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/readme.txt")).isSymLink());
    // So is a linked folder: nothing goes through it.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    QDir(target + QStringLiteral("/addin")).removeRecursively();
    // The addin folder becomes a link to a folder outside the target; Unzip reports failure and
    // writes nothing into it.
    ASSERT_TRUE(QFile::link(elsewhere, target + QStringLiteral("/addin")));
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(UnzipTest, an_encrypted_entry_asks_for_its_password_and_a_cancel_answers_the_rest_of_the_call)
{
    // The archive's password is the code-page form of non-ASCII text, so an answer given as a
    // QString has to be converted the same way to match.
    const QByteArray secret = text::ToCodePage(QStringLiteral("秘密pass"));
    WriteArchive(archivePath, {{"one.txt", "first", Entry::Kind::File, false, secret},
                               {"two.txt", "second", Entry::Kind::File, false, secret},
                               {"open.txt", "plain"}});
    cUnzip unzip;
    unzip.setZipFile(archivePath);
    unzip.Directory();
    ASSERT_EQ(unzip.FileCount(), 3);
    EXPECT_TRUE(unzip.FileEncrypted(1));
    EXPECT_FALSE(unzip.FileEncrypted(3));
    unzip.setUnzipFolder(target);
    unzip.setOverwriteExisting(true);

    struct Case {
        const char* what;
        QString password;
        bool cancel;
        bool result;
        QByteArray one;
        // A wrong answer may be asked for more than once, so the count is a range rather than one
        // number.
        int minAsked, maxAsked;
    };
    const Case cases[] = {
        {"right, with blanks around it", QStringLiteral("  秘密pass "), false, true, "first", 1, 1},
        {"wrong", QStringLiteral("wrong"), false, false, "<missing>", 1, 6},
        {"cancelled", QStringLiteral("秘密pass"), true, false, "<missing>", 1, 1},
        {"empty", QString(), false, false, "<missing>", 1, 1},
    };
    for (const Case& c : cases) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        int asked = 0;
        const QMetaObject::Connection connection =
            QObject::connect(&unzip, &cUnzip::PasswordRequest, [&](QString* password, bool* cancel) {
                ++asked;
                EXPECT_TRUE(password->isEmpty());
                EXPECT_FALSE(*cancel);
                *password = c.password;
                *cancel = c.cancel;
            });
        EXPECT_EQ(unzip.Unzip(), c.result) << c.what;
        // Without this the next case's lambda would be joined by this one, which still refers to
        // the finished case.
        QObject::disconnect(connection);
        EXPECT_EQ(ReadFile(target + QStringLiteral("/one.txt")).toStdString(), c.one.toStdString()) << c.what;
        // The unencrypted entry is written in every case, whatever became of the others.
        EXPECT_EQ(ReadFile(target + QStringLiteral("/open.txt")).toStdString(), "plain") << c.what;
        EXPECT_GE(asked, c.minAsked) << c.what;
        EXPECT_LE(asked, c.maxAsked) << c.what;
        if (c.result) {
            EXPECT_EQ(ReadFile(target + QStringLiteral("/two.txt")).toStdString(), "second") << c.what;
        }
    }
}

TEST(UnzipCallbacks, answer_within_their_limits_and_raise_the_events)
{
    cUnzip unzip;
    // The free callbacks reach the object only through mCurrentUnzip.
    mCurrentUnzip = &unzip;
    QStringList progress;
    QStringList cancels;
    bool cancelAnswer = false;
    QString passwordAnswer;
    QObject::connect(&unzip, &cUnzip::Progress, [&](qint32 count, const QString& message) {
        progress << QString::number(count) + u':' + message;
    });
    QObject::connect(&unzip, &cUnzip::Cancel, [&](const QString& name, bool* cancel) {
        cancels << name;
        *cancel = cancelAnswer;
    });
    QObject::connect(&unzip, &cUnzip::PasswordRequest, [&](QString* password, bool*) { *password = passwordAnswer; });

    const QByteArray message = text::ToCodePage(QStringLiteral("  inflating: 插件/bin/a.dll"));
    struct PrintCase {
        qint32 length;
        bool raised;
    };
    // leftJustified never shortens without truncation, so the buffer is the whole message and the
    // length argument decides: an event for 2 and 1023, none for 1 or 1024.
    for (const PrintCase& c : {PrintCase{1, false}, PrintCase{2, true}, PrintCase{1023, true}, PrintCase{1024, false}}) {
        progress.clear();
        EXPECT_EQ(UnzipPrintCallback(message.leftJustified(c.length, ' '), c.length), 0);
        EXPECT_EQ(progress.size(), c.raised ? 1 : 0) << c.length;
    }
    progress.clear();
    UnzipPrintCallback(message, static_cast<qint32>(message.size()));
    // The event carries a count of 1 and the message decoded from the code page with its slashes
    // turned to backslashes.
    EXPECT_EQ(Str(progress.value(0)), "1:  inflating: 插件\\bin\\a.dll");

    // Lengths 1 and 1024 return 0 without raising Cancel, even though the handler would cancel.
    for (const qint32 number : {1, 1024}) {
        cancelAnswer = true;
        EXPECT_EQ(UnzipServiceCallback("a/b.txt", number), 0) << number;
    }
    EXPECT_TRUE(cancels.isEmpty());
    // The name is cut at the embedded NUL, and the handler's cancel makes the call return 1.
    EXPECT_EQ(UnzipServiceCallback(QByteArray("a/b.txt\0junk", 12), 12), 1);
    cancelAnswer = false;
    // A length of 5 keeps "a/b.t", which becomes "a\b.t" in the event.
    EXPECT_EQ(UnzipServiceCallback("a/b.txt", 5), 0);
    EXPECT_EQ(cancels, (QStringList{QStringLiteral("a\\b.txt"), QStringLiteral("a\\b.t")}));

    // Passwords: trimmed, cut to 254 code-page bytes.
    struct PasswordCase {
        QString given;
        qint32 answer;
        QByteArray written;
    };
    // The answer is trimmed, then held to 254 code-page bytes: 300 'x' give 254, and 200 of the
    // wide character give the code-page form of 127 of them, so the cut keeps whole characters.
    const PasswordCase passwords[] = {
        {QStringLiteral(" pw "), 0, "pw"},
        {QString(300, u'x'), 0, QByteArray(254, 'x')},
        {QString(200, u'密'), 0, text::ToCodePage(QString(127, u'密'))},
    };
    for (const PasswordCase& c : passwords) {
        // The cancel state outlives each request, so each case clears it first.
        mblnPasswordCancelled = false;
        passwordAnswer = c.given;
        QByteArray buffer(256, '\0');
        EXPECT_EQ(UnzipPasswordCallback(buffer, 256, "prompt", "one.txt"), c.answer);
        // Compared as hex up to the first NUL, so a mismatch shows the bytes.
        EXPECT_EQ(buffer.left(buffer.indexOf('\0')).toHex().toStdString(), c.written.toHex().toStdString());
    }
    // After a cancel every request of the call answers at once.
    passwordAnswer = QStringLiteral("   ");
    QByteArray buffer(256, '\0');
    EXPECT_EQ(UnzipPasswordCallback(buffer, 256, {}, {}), 1);
    EXPECT_TRUE(mblnPasswordCancelled);
    passwordAnswer = QStringLiteral("late");
    // After the cancel, even a real answer is not asked for; the call returns 1 and the buffer
    // stays empty.
    EXPECT_EQ(UnzipPasswordCallback(buffer, 256, {}, {}), 1);
    EXPECT_EQ(buffer.at(0), '\0');

    // A listed folder entry gives no row; a file entry its fields.
    UnzipMessageCallback(0, 0, 0, 1, 2, 2026, 3, 4, 0, "a/", "Stored", 0, 0);
    // The name is cut at its NUL and split into folder and file; 6 and 40 become size and ratio,
    // the date and time come from the five date arguments, and a CRC of all ones reads back as -1
    // through the signed FileCRC.
    UnzipMessageCallback(10, 6, 40, 12, 13, 2026, 17, 55, 0, QByteArray("a/b/c.txt\0x", 11), "Defl:N", 0xFFFFFFFFu, 64);
    ASSERT_EQ(unzip.FileCount(), 1);
    EXPECT_EQ(Str(unzip.FileDirectory(1)), "a\\b");
    EXPECT_EQ(Str(unzip.FileName(1)), "c.txt");
    EXPECT_EQ(unzip.FileSize(1), 6);
    EXPECT_EQ(unzip.FileCompressionRatio(1), 40);
    EXPECT_EQ(unzip.FilePackedSize(1), 2);
    EXPECT_EQ(unzip.FileCRC(1), -1);
    EXPECT_TRUE(unzip.FileEncrypted(1));
    EXPECT_EQ(unzip.FileDate(1), QDateTime(QDate(2026, 12, 13), QTime(17, 55, 0)));
    // Size × factor beyond 32 bits is an overflow.
    unzip.DirectoryListAddFile(QStringLiteral("big"), {}, 1 << 30, 50, QStringLiteral("Stored"), {}, 0, false);
    const std::optional<RuntimeError> overflow = RaisedError([&] { unzip.FilePackedSize(2); });
    ASSERT_TRUE(overflow);
    EXPECT_EQ(overflow->number(), vbErr::Overflow);
    // Cleared so the module state no longer refers to this local object.
    mCurrentUnzip = nullptr;
}

TEST(UnzipPaths, split_and_join_zip_paths)
{
    struct Case {
        QString path;
        qint32 position;     // SlashToBackslash
        QString turned;
        QString folder;      // SplitZipPath
        QString name;
    };
    // The position is the 1-based start of the name after the last slash: "a/b/c.txt" gives 5,
    // "a/" gives 3, and a slash only at position 1, as in "/x", is neither turned nor counted.
    const Case cases[] = {
        {QStringLiteral("a/b/c.txt"), 5, QStringLiteral("a\\b\\c.txt"), QStringLiteral("a\\b"), QStringLiteral("c.txt")},
        {QStringLiteral("readme.txt"), 1, QStringLiteral("readme.txt"), QString(), QStringLiteral("readme.txt")},
        {QStringLiteral("a/"), 3, QStringLiteral("a\\"), QStringLiteral("a"), QString()},
        {QStringLiteral("/x"), 1, QStringLiteral("/x"), QString(), QStringLiteral("/x")},
        {QStringLiteral("主题/蓝/theme.xml"), 6, QStringLiteral("主题\\蓝\\theme.xml"), QStringLiteral("主题\\蓝"), QStringLiteral("theme.xml")},
    };
    for (const Case& c : cases) {
        QString text = c.path;
        EXPECT_EQ(SlashToBackslash(text), c.position) << Str(c.path);
        EXPECT_EQ(Str(text), Str(c.turned));
        // A NUL and trailing text are appended to show that SplitZipPath stops at the NUL.
        QString path = c.path + QChar(0) + QStringLiteral("rest");
        QString folder;
        SplitZipPath(path, folder);
        EXPECT_EQ(Str(folder), Str(c.folder)) << Str(c.path);
        EXPECT_EQ(Str(path), Str(c.name)) << Str(c.path);
    }
    EXPECT_EQ(Str(JoinZipPath(QStringLiteral("a\\b"), QStringLiteral("c.txt"))), "a/b/c.txt");
    EXPECT_EQ(Str(JoinZipPath(QString(), QStringLiteral("c.txt"))), "c.txt");
    // A folder holding only a NUL counts as empty, so no separator is added.
    EXPECT_EQ(Str(JoinZipPath(QString(QChar(0)), QStringLiteral("c.txt"))), "c.txt");
}

TEST_F(UnzipTest, a_name_list_of_1024_names_is_refused_with_the_drivers_source)
{
    WriteArchive(archivePath, {{"a.txt"}});
    cUnzip unzip;
    unzip::UnzipOptions options;
    options.ZipFile = archivePath;
    options.ExtractFolder = target;
    QStringList names;
    for (int i = 0; i < 1024; ++i)
        names << QStringLiteral("n%1").arg(i);
    // 1024 names raise SubscriptOutOfRange with the program's name and ".VBUnzip" as source, and
    // the object is not made current.
    const std::optional<RuntimeError> error = RaisedError([&] { VBUnzip(unzip, options, 1024, names, 0, {}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), vbErr::SubscriptOutOfRange);
    EXPECT_EQ(Str(error->source()), Str(ProgramExeName() + QStringLiteral(".VBUnzip")));
    EXPECT_TRUE(mCurrentUnzip.isNull());
    // 1023 names fit: the call runs (none of them is in the archive).
    EXPECT_EQ(VBUnzip(unzip, options, 1023, names, 0, {}), unzip::PK_FIND);
    EXPECT_EQ(mCurrentUnzip.data(), &unzip);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/a.txt")));

    qint32 major = -1, minor = -1, revision = -1;
    QString date = QStringLiteral("given"), extra;
    // The version numbers come from libzip's version string, the date is left as given, and extra
    // receives the string's first nine characters.
    unzip.GetVersion(major, minor, revision, date, extra);
    EXPECT_EQ(Str(QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision)), zip_libzip_version());
    EXPECT_EQ(Str(date), "given");
    EXPECT_EQ(Str(extra), std::string(zip_libzip_version()).substr(0, 9));
}

// What a call of the extraction left in a folder: every file, by its path
// relative to the folder, sorted.
QStringList FilesUnder(const QString& folder)
{
    // Hidden and system files are included, so any file left behind by the writing shows up.
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

TEST_F(UnzipTest, entries_past_their_claim_or_the_bounds_damaged_or_unsafe_are_named_and_never_kept)
{
    struct Case {
        const char* what;
        testsupport::Package entries;
        std::vector<testsupport::EntryLie> lies;
        qint64 maxEntry, maxTotal;
        qint32 code;
        QString named;
        QStringList written;  // nothing at all when a claim is past a bound
    };
    // A bound of 0 sets no limit, as the later cases show by still writing z.txt. The total bound
    // is inclusive: 900 + 900 = 1800 passes a bound of 1800, while 2700 passes 2500 at c.txt.
    const Case cases[] = {
        {"an entry that claims more than one may hold",
         {{"a.txt", QByteArray(500, 'a')}, {"big.txt", QByteArray(1500, 'b')}},
         {}, 1000, 0, unzip::PK_LARGE, QStringLiteral("big.txt"), {}},
        {"entries that claim more together than the call may write",
         {{"a.txt", QByteArray(900, 'a')}, {"b/b.txt", QByteArray(900, 'b')}, {"c.txt", QByteArray(900, 'c')}},
         {}, 1000, 2500, unzip::PK_LARGE, QStringLiteral("c.txt"), {}},
        {"claims within the bounds",
         {{"a.txt", QByteArray(900, 'a')}, {"b/b.txt", QByteArray(900, 'b')}},
         {}, 1000, 1800, unzip::PK_OK, QString(), {QStringLiteral("a.txt"), QStringLiteral("b/b.txt")}},
        {"an entry that unpacks past its claim",
         {{"a.txt", QByteArray(900, 'a')}, {"z.txt", "zz"}},
         {{.name = "a.txt", .newName = {}, .claimedSize = 100, .crc = {}}},
         0, 0, unzip::PK_ERR, QStringLiteral("a.txt"), {QStringLiteral("z.txt")}},
        {"an entry whose CRC is wrong",
         {{"x/a.txt", QByteArray(70000, 'a')}, {"z.txt", "zz"}},
         {{.name = "x/a.txt", .newName = {}, .claimedSize = {}, .crc = 1}},
         0, 0, unzip::PK_ERR, QStringLiteral("x\\a.txt"), {QStringLiteral("z.txt")}},
        {"an entry out of the folder",
         {{"../a.txt", "a"}, {"z.txt", "zz"}},
         {}, 0, 0, unzip::PK_WARN, QStringLiteral("..\\a.txt"), {QStringLiteral("z.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target).removeRecursively();
        testsupport::WritePackage(archivePath, c.entries);
        // Rewrites the named entry's recorded size or CRC after the package is written, so the
        // data no longer matches its header.
        testsupport::WriteLies(archivePath, c.lies);
        cUnzip unzip;
        QStringList refused;
        QObject::connect(&unzip, &cUnzip::Refused, [&](const QString& name, qint32) { refused << name; });
        unzip.setZipFile(archivePath);
        unzip.setUnzipFolder(target);
        unzip.setUseFolderNames(true);
        unzip.setMaxEntrySize(c.maxEntry);
        unzip.setMaxTotalSize(c.maxTotal);
        // Unzip returns true only when the code is PK_OK.
        EXPECT_EQ(unzip.Unzip(), c.code == unzip::PK_OK);
        EXPECT_EQ(unzip.RefusedCode(), c.code);
        EXPECT_EQ(Str(unzip.RefusedEntry()), Str(c.named));
        EXPECT_EQ(refused, c.named.isEmpty() ? QStringList() : QStringList{c.named});
        // Not a part of a refused entry stays, nor a file the writing used.
        EXPECT_EQ(FilesUnder(target), c.written);
    }

    // A damaged entry replaces no file that is there: the old one stays whole.
    testsupport::WritePackage(archivePath, {{"a.txt", QByteArray(70000, 'n')}});
    testsupport::WriteLies(archivePath, {{.name = "a.txt", .newName = {}, .claimedSize = {}, .crc = 1}});
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    {
        QFile old(target + QStringLiteral("/a.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    cUnzip unzip;
    unzip.setZipFile(archivePath);
    unzip.setUnzipFolder(target);
    unzip.setOverwriteExisting(true);
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(Str(unzip.RefusedEntry()), "a.txt");
    EXPECT_EQ(ReadFile(target + QStringLiteral("/a.txt")).toStdString(), "old");
    EXPECT_EQ(FilesUnder(target), QStringList{QStringLiteral("a.txt")});
}

TEST_F(UnzipTest, the_progress_counts_entries_and_bytes_and_a_cancel_stops_the_extraction)
{
    // Four entries, the folder among them, with 100 + 200 + 300 = 600 bytes of content.
    testsupport::WritePackage(archivePath, {{"a.txt", QByteArray(100, 'a')}, {"f/", {}}, {"f/b.txt", QByteArray(200, 'b')},
                                            {"c.txt", QByteArray(300, 'c')}});
    cUnzip unzip;
    unzip.setZipFile(archivePath);
    unzip.setUnzipFolder(target);
    unzip.setUseFolderNames(true);
    std::vector<unzip::UnzipProgress> heard;
    std::size_t cancelAt = 0;  // none
    QObject::connect(&unzip, &cUnzip::UnpackProgress, [&](const unzip::UnzipProgress& progress, bool* cancel) {
        heard.push_back(progress);
        *cancel = heard.size() == cancelAt;
    });
    EXPECT_TRUE(unzip.Unzip());
    ASSERT_EQ(heard.size(), 4u);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].entries, static_cast<qint64>(i + 1));
        EXPECT_EQ(heard[i].totalEntries, 4);
        EXPECT_EQ(heard[i].totalBytes, 600);
    }
    EXPECT_EQ(heard.back().bytes, 600);

    QDir(target).removeRecursively();
    heard.clear();
    // Cancelling at the first event stops the call after a.txt is written, and Unzip reports
    // failure.
    cancelAt = 1;
    EXPECT_FALSE(unzip.Unzip());
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(FilesUnder(target), QStringList{QStringLiteral("a.txt")});
}

// The most the extraction of a gigabyte may add to the process's peak.
constexpr long kStreamingPeakKilobytes = 64 * 1024;

TEST_F(UnzipTest, a_gigabyte_of_zeros_streams_to_its_file_in_bounded_memory)
{
    const qint64 size = qint64{1} << 30;
    // The entry is given by its size rather than by a buffer.
    testsupport::WritePackage(archivePath, {}, {{"zeros.bin", size}});
    struct Extracted {
        bool whole;
        qint64 size;
    };
    // Runs the extraction in a child process so its peak memory is measured apart from the test
    // runner; the result is empty if the child ends without reporting.
    const auto outcome = testsupport::RunInChild([&] {
        cUnzip unzip;
        unzip.setZipFile(archivePath);
        unzip.setUnzipFolder(target);
        const bool whole = unzip.Unzip();
        return Extracted{whole, QFileInfo(target + QStringLiteral("/zeros.bin")).size()};
    });
    ASSERT_TRUE(outcome) << "the child ended before it reported";
    EXPECT_TRUE(outcome->report.whole);
    EXPECT_EQ(outcome->report.size, size);
    EXPECT_LT(outcome->peakGrowthKiB, kStreamingPeakKilobytes);
    // Removed at once rather than left for the temporary folder's cleanup.
    QFile::remove(target + QStringLiteral("/zeros.bin"));
}

}  // namespace
