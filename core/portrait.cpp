#include "core/portrait.h"

#include "core/config.h"
#include "core/libdb.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>

qint16 LoadReaderPortrait(const QString& certId, QLabel& picture, const QPixmap& defaultPicture)
{
    constexpr int chunkSize = 10240;
    try {
        gstrSQL = QStringLiteral("SELECT p_cert_id, rearder_portrait FROM reader_portrait WHERE P_cert_id=") + LIB_SqlQuote(certId);
        if (!gOraDatabase)
            return 0;
        const std::shared_ptr<OraDynaset> portrait = gOraDatabase->CreateDynaset(gstrSQL, 0);
        const OraField field = portrait->Fields(QStringLiteral("REARDER_PORTRAIT"));

        qint16 format = 0;
        std::unique_ptr<QSaveFile> file;
        QByteArray chunk;
        qint64 total = 0;
        for (qint64 i = 0;; ++i) {
            const int read = field.GetChunkByte(chunk, i * chunkSize, chunkSize);
            if (read == 0)
                break;
            if (i == 0) {
                format = chunk.startsWith("BM") ? 1 : chunk.startsWith("GI") ? 2 : 0;
                const char* name = format == 1 ? "portrait.bmp" : format == 2 ? "portrait.gif" : "portrait.jpg";
                // Written whole and then put in place, so that a shorter
                // photograph leaves no tail of a longer one behind.
                // Without a client folder (a tool run outside one) the
                // photograph goes to the temporary folder, never into
                // whatever folder the program was started in.
                const QString documents = LIB_GetEnv(12).toText();
                file = std::make_unique<QSaveFile>(QDir(documents.isEmpty() ? QDir::tempPath() : documents)
                                                       .filePath(QString::fromLatin1(name)));
                if (!file->open(QIODevice::WriteOnly))
                    return 0;
            }
            if (file->write(chunk.constData(), read) != read)
                return 0;
            total += read;
            if (read < chunkSize)
                break;
        }
        portrait->Close();
        if (total == 0) {
            picture.setPixmap(defaultPicture);
            return -1;
        }
        if (!file->commit())
            return 0;
        QPixmap shown;
        if (!shown.load(file->fileName()))
            return 0;
        picture.setPixmap(shown);
        return format;
    } catch (const std::exception&) {
        return 0;
    }
}
