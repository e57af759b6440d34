#include "consign/allocation/frmEmail.h"

#include "consign/allocation/emailoption.h"
#include "core/config.h"
#include "core/libdb.h"
#include "core/logfile.h"
#include "core/messages.h"
#include "core/sysparams.h"
#include "marc/marcfields.h"
#include "marc/marcrecord.h"
#include "platform/net/smtp.h"
#include "platform/runtime/format.h"
#include "platform/runtime/strings.h"
#include "platform/ui/deskcontrols.h"
#include "platform/ui/messageseam.h"
#include "platform/ui/screen.h"
#include "platform/ui/twips.h"

#include <QDateEdit>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// The count box: a plain box with OK alone, under the program's title.
void showCount(const QString& text)
{
    LIB_ShowPlainBox(text, ui::MessageIcon::None);
}

// The box shows only the counts; why a mail did not go out is kept in the
// daily log for whoever looks after the mail server. The record of the last
// failure is left as it was: a log that cannot be written is no failure of
// the run.
void logUnsent(const QString& address, const QString& reason)
{
    const LastErrorRecord kept = LastError;
    LIB_WriteLogFile(QStringLiteral("委托到书通知邮件"), QStringLiteral("邮件没有发送到“%1”：%2").arg(address, reason), 0);
    LastError = kept;
}

net::SmtpServer mailServer()
{
    net::SmtpServer server;
    server.address = gstrSmtpAddress;
    // The login is given even with empty account fields when the options
    // ask for one.
    server.login = gintSmtpAuth == 1;
    if (server.login) {
        server.user = gstrSmtpUser;
        server.password = gstrSmtpPassWord;
    }
    const int timeOutMs = EmailSmtpTimeOutSeconds() * 1000;
    server.totalTimeoutMs = timeOutMs;
    server.connectTimeoutMs = std::min(timeOutMs, 10000);
    server.caFile = EmailSmtpCaFile();
    return server;
}

}  // namespace

frmEmail::frmEmail(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmEmail"));
    setWindowTitle(QStringLiteral("委托到书通知邮件"));

    lblBeginDate = new QLabel(QStringLiteral("委托到书通知起始日期："), this);
    lblBeginDate->setObjectName(QStringLiteral("lblBeginDate"));
    lblBeginDate->setGeometry(ui::TwipsRect(240, 300, 2400, 300));
    dtpBeginDate = desk::NewDatePicker(this, "dtpBeginDate", ui::TwipsRect(2640, 240, 1800, 360));
    lblBeginDate->setBuddy(dtpBeginDate);

    lblEndDate = new QLabel(QStringLiteral("委托到书通知截止日期："), this);
    lblEndDate->setObjectName(QStringLiteral("lblEndDate"));
    lblEndDate->setGeometry(ui::TwipsRect(240, 840, 2400, 300));
    dtpEndDate = desk::NewDatePicker(this, "dtpEndDate", ui::TwipsRect(2640, 780, 1800, 360));
    lblEndDate->setBuddy(dtpEndDate);

    cmdSend = new QPushButton(QStringLiteral("发送(&S)"), this);
    cmdSend->setObjectName(QStringLiteral("cmdSend"));
    cmdSend->setGeometry(ui::TwipsRect(1200, 1440, 1100, 360));
    cmdSend->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::TwipsRect(2640, 1440, 1100, 360));
    cmdCancel->setAutoDefault(false);
    SetCancelButton(cmdCancel);

    setFixedSize(ui::TwipsSize(4800, 2160));

    On(cmdSend, &QPushButton::clicked, [this] { cmdSend_Click(); });
    On(cmdCancel, &QPushButton::clicked, [this] { cmdCancel_Click(); });

    // Opening: both pickers start at the workstation's date.
    dtpBeginDate->setDate(QDate::currentDate());
    dtpEndDate->setDate(QDate::currentDate());
    LIB_CenterForm(*this, 0);
}

void frmEmail::cmdSend_Click()
{
    if (SendArrivalMails() >= 0)
        LIB_UnloadForm(this);
}

void frmEmail::cmdCancel_Click()
{
    LIB_UnloadForm(this);
}

void frmEmail::QueryUnload(bool& cancel)
{
    if (!m_sending)
        return;
    m_stop = true;
    cancel = true;
}

bool frmEmail::handOver(const net::SmtpServer& server, const net::SmtpMail& mail, const QString& recipient,
                        QString* reason)
{
    bool sent = false;
    QString why;
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(
        QThread::create([&] { sent = net::SendMail(server, mail, {recipient}, &why, &m_stop); }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    if (reason)
        *reason = why;
    return sent;
}

qint16 frmEmail::SendArrivalMails()
{
    qint16 result = -1;
    Screen.SetMousePointer(vbHourglass);
    try {
        const QString beginDate = rt::Format(dtpBeginDate->date(), QStringLiteral("yyyy-mm-dd"));
        const QString endDate = rt::Format(dtpEndDate->date(), QStringLiteral("yyyy-mm-dd"));

        // The receipt may write the notice date with its time of day: the
        // first ten characters are the day, so an arrival notified on the
        // range's last day is in it.
        SelectResult arrivals;
        gstrSQL = QStringLiteral(" SELECT reader.email,item.marc_rec_no ") + QStringLiteral(" FROM reader,relegate_arri_lst,item ") +
                  QStringLiteral(" WHERE SUBSTR(relegate_arri_lst.relegate_noti_date,1,10)>= ") + LIB_SqlQuote(beginDate) +
                  QStringLiteral(" AND SUBSTR(relegate_arri_lst.relegate_noti_date,1,10)<= ") + LIB_SqlQuote(endDate) +
                  QStringLiteral(" AND item.location= ") + LIB_SqlQuote(m_strLocation) +
                  QStringLiteral(" AND relegate_arri_lst.prop_no=item.prop_no ") +
                  QStringLiteral(" AND relegate_arri_lst.cert_id=reader.cert_id") +
                  QStringLiteral(" AND relegate_arri_lst.relegate_end_flag<") + LIB_SqlQuote(QStringLiteral("3"));
        gintRet = LIB_DB_Select(gstrSQL, arrivals, 0);
        if (gintRet != 0) {
            Screen.SetMousePointer(vbDefault);
            LIB_ErrorHandle();
            return -1;
        }

        qint64 sent = 0;
        const qsizetype firstRow = 2;
        // The send is not pressed again while the run lasts; a close stops it.
        m_stop = false;
        m_sending = true;
        cmdSend->setEnabled(false);
        const auto ended = qScopeGuard([this] {
            m_sending = false;
            cmdSend->setEnabled(true);
        });
        for (qsizetype row = firstRow; row < firstRow + arrivals.RowCount() && !m_stop; ++row) {
            if (SendOneMail(arrivals(row, 0).toText(), arrivals(row, 1).toText()) == 0)
                ++sent;
        }
        Screen.SetMousePointer(vbDefault);
        showCount(QStringLiteral("共有符合条件的读者") + QString::number(arrivals.RowCount()) + QStringLiteral("个，发送成功") +
                  QString::number(sent) + QStringLiteral("个。"));
        result = 0;
    } catch (...) {
        Screen.SetMousePointer(vbDefault);
        LIB_SetErrFromCurrentException();
        LIB_ErrorHandle();
        LIB_UnloadForm(this);
        return -1;
    }
    return result;
}

qint16 frmEmail::SendOneMail(const QString& readerAddress, const QString& marcRecNo)
{
    qint16 result = -1;
    try {
        // Blanks typed around an address are no part of it.
        const QString address = rt::Trim(readerAddress);
        gMarcRec = BM_ReadMarcRecord(marcRecNo);
        net::SmtpMail mail;
        mail.fromName = LIB_GetSysPara(1).toText();
        mail.fromAddress = gstrEmailAddress;
        mail.to = QStringList{address};
        mail.subject = BM_GetMarcElement(gMarcRec, 0);
        mail.body = gstrEmailBody + kCrLf + gstrEmailSign + kCrLf + LIB_GetEnv(1).toText();
        const net::SmtpServer server = mailServer();

        // A reader without an address gets no mail: the component refuses
        // the empty recipient before it connects.
        QString reason;
        if (!handOver(server, mail, address, &reason)) {
            logUnsent(address, reason);
            return result;
        }
        result = 0;

        // The copy is a mail of its own to the sender alone, so that the
        // reader does not get the notice twice.
        if (!gstrEmailAddress.isEmpty() && gintEmailBak == 1 && !handOver(server, mail, gstrEmailAddress, &reason))
            logUnsent(gstrEmailAddress, reason);
    } catch (...) {
        // Any failure ends this mail with what it reached, without a message.
    }
    return result;
}
