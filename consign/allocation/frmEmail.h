#pragma once

// 委托到书通知邮件: mails a notice to every reader whose arrival of a copy at
// one location was notified within a date range and has not been collected
// yet, one mail per arrival (the title as the subject; the body, the default
// signature and today's server date as the text), with the e-mail settings
// read at login. It then tells how many arrivals matched and how many mails
// went out. Nothing is written to the database.
//
// The arrival manager sets m_strLocation and shows the dialog modally.

#include "core/form.h"

#include <atomic>

namespace net {
struct SmtpMail;
struct SmtpServer;
}  // namespace net

class QDateEdit;
class QLabel;
class QPushButton;

class frmEmail : public Form {
    Q_OBJECT

public:
    explicit frmEmail(QWidget* parent = nullptr);

    // The location code whose arrivals are mailed.
    QString m_strLocation;

    QLabel* lblBeginDate = nullptr;  // "委托到书通知起始日期："
    QLabel* lblEndDate = nullptr;    // "委托到书通知截止日期："
    QDateEdit* dtpBeginDate = nullptr;
    QDateEdit* dtpEndDate = nullptr;
    QPushButton* cmdSend = nullptr;  // the default button
    QPushButton* cmdCancel = nullptr;

    // The whole run: 0 when it ended (whatever was sent; the count has been
    // shown), -1 when the query failed (reported) or an unexpected error
    // stopped it (reported, and the dialog unloads).
    qint16 SendArrivalMails();

    // One notice to one reader, and the copy to the sender when asked for:
    // 0 when the server took the reader's mail, -1 otherwise. Shows nothing;
    // a failed copy does not change the result.
    qint16 SendOneMail(const QString& address, const QString& marcRecNo);

protected:
    // While mails are going out, closing (the cancel button, Escape, the
    // close box) stops the run instead: the mail under way is given up, no
    // further one is begun, and the count of what went out is shown.
    void QueryUnload(bool& cancel) override;

private:
    void cmdSend_Click();
    void cmdCancel_Click();
    // One hand-over to the mail server, away from the window's thread so
    // that the window keeps drawing and takes the cancel while the server
    // takes its time.
    bool handOver(const net::SmtpServer& server, const net::SmtpMail& mail, const QString& recipient, QString* reason);

    bool m_sending = false;
    std::atomic<bool> m_stop{false};
};
