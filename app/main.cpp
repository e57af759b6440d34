// The client's entry point. Until the start-up sequence and the login window
// stand on it, the program checks the database layer on the library its
// client folder's configuration file names (scripts/run lays out the demo
// library there): it connects, runs a few statements through the query
// helpers and prints what came back.

#include "core/application.h"
#include "core/basLibCommon.h"
#include "core/config.h"
#include "platform/text/paths.h"
#include "platform/ui/messageseam.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <optional>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Without a screen nobody could answer a box: each is printed and answered
// as Escape would answer it.
class ConsoleMessageSeam : public ui::MessageSeam {
public:
    ui::MessageAnswer showMessage(const ui::MessageRequest& request) override
    {
        out() << "[" << request.title << "] " << request.text << '\n';
        return ui::escapeAnswerOf(request.buttons);
    }
    ui::InputAnswer inputBox(const ui::InputRequest& request) override
    {
        out() << "[" << request.title << "] " << request.prompt << '\n';
        return ui::InputAnswer::cancel();
    }
    int runModal(QDialog&) override { return 0; }
};

void printResult(const SelectResult& result)
{
    for (qsizetype r = 0; r <= result.UBoundRow(); ++r) {
        QStringList cells;
        for (int c = 0; c < result.FieldCount(); ++c)
            cells.append(result(r, c).toText());
        out() << (r == 0 ? "  names  " : r == 1 ? "  types  " : r == result.UBoundRow() ? "  spare  " : "  row    ")
              << cells.join(QLatin1String(" | ")) << '\n';
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VorlexApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorlex"));
    QApplication::setApplicationDisplayName(QStringLiteral("借阅转办"));

    ConsoleMessageSeam console;
    std::optional<ui::ScopedMessageSeam> headless;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        headless.emplace(console);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("client-folder"), QStringLiteral("The client folder (default: build/demo)."), QStringLiteral("folder")});
    parser.process(app);
    const QString clientFolder = parser.isSet(QStringLiteral("client-folder"))
                                     ? parser.value(QStringLiteral("client-folder"))
                                     : QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("../demo"));
    OraSession::SetClientFolder(clientFolder);

    if (!QFileInfo::exists(text::ResolvePath(clientFolder, QString::fromLatin1(kConfigurationFileName)))) {
        out() << "No configuration file in " << clientFolder << "; scripts/run lays out the demo library there.\n";
        return 1;
    }
    LIB_ReadIniFile();

    out() << "Database check on " << gstrDbName << '\n';
    if (LIB_DB_Connect() != 0) {
        out() << "Connect failed: " << LastError.gstrErrDesc << '\n';
        return 1;
    }
    out() << "Server date: " << LIB_GetServerDate() << '\n';
    if (LIB_LoadBaseData() == 0)
        out() << "Messages: " << gvarMessages.RowCount() << ", system parameters: " << gvarSysParams.RowCount() << '\n';

    for (const auto& [caption, sql] : std::vector<std::pair<const char*, const char*>>{
             {"Titles", "SELECT count(*) FROM marc"},
             {"Copies", "SELECT count(*) FROM item"},
             {"Readers", "SELECT count(*) FROM reader"},
             {"Open consignment requests", "SELECT count(*) FROM relegate_lst WHERE relegate_flag = '0'"},
             {"Copies on the consignment road", "SELECT count(*) FROM relegate_arri_lst WHERE relegate_end_flag < '5'"}}) {
        if (LIB_DB_Select(QString::fromUtf8(sql), gvarResult, 0) == 0)
            out() << caption << ": " << gvarResult(2, 0).toText() << '\n';
    }

    gstrSQL = QStringLiteral("SELECT a.prop_no, i.bar_code, r.name, a.relegate_location, a.relegate_end_flag "
                             "FROM relegate_arri_lst a, item i, reader r "
                             "WHERE i.prop_no = a.prop_no AND r.cert_id = a.cert_id AND a.relegate_end_flag = '2' "
                             "AND rownum <= 5 ORDER BY a.prop_no");
    gintRet = LIB_DB_Select(gstrSQL, gvarResult, 0);
    if (gintRet < 0) {
        LIB_ErrorHandle();
        return 1;
    }
    out() << "Waiting at the pick-up desks (" << gvarResult.RowCount() << " rows, " << gvarResult.FieldCount() << " fields):\n";
    printResult(gvarResult);

    const QString firstReader = LIB_DB_Select(QStringLiteral("SELECT min(cert_id) FROM reader"), gvarResult, 0) == 0
                                    ? gvarResult(2, 0).toText()
                                    : QString();
    gstrSQL = QStringLiteral("INSERT INTO reader (cert_id, name) VALUES (%1, 'dup')").arg(LIB_SqlQuote(firstReader));
    gintRet = LIB_DB_Execute(gstrSQL, 0);
    out() << "A second " << firstReader << " is refused: " << LastError.gstrErrDesc << " (ORA " << LastError.glngOraErr << ")\n";
    LIB_ErrorHandle();

    if (LIB_DB_Select(QStringLiteral("SELECT max(rele_key_no) FROM relegate_lst"), gvarResult, 0) == 0)
        out() << "Last request key: " << gvarResult(2, 0).toText() << '\n';
    out().flush();
    return 0;
}
