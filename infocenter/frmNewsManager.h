#pragma once

// The message centre: the messages stored under InfoCenter\News\ in a list
// with tick boxes, the chosen one shown as text, as a web page or as its
// stored page; ticked messages deleted with their folders; and the channel
// check, which asks each channel for the messages issued since the newest
// known one, stores and lists them, and fetches the pages of page messages.
// The main window opens it by name (pages::Refresh: the settings and the
// channels are read again before every show).

#include "core/form.h"
#include "core/pages.h"
#include "infocenter/newsstore.h"
#include "platform/ui/imagelist.h"

#include <QString>

#include <vector>

class QLabel;
class QTextEdit;
class QTimer;
class QWidget;
class cHttpDownload;

namespace net {
class InetControl;
}

namespace ui {
class BrowserPane;
class BusyStrip;
class CheckListView;
class CommandBar;
class CommandItem;
}

class frmNewsManager : public Form, public pages::Refresh, public NewsSettings {
    Q_OBJECT
    Q_INTERFACES(pages::Refresh)

public:
    explicit frmNewsManager(QWidget* parent = nullptr);
    ~frmNewsManager() override;

    // LoadNewsSettings (its result ignored), then the channel list.
    void RefreshManager() override;

    // The controls, by their names.
    ui::CheckListView* lvTree = nullptr;
    QWidget* picInfo = nullptr;
    QLabel* lblCap[3] = {};
    QLabel* lblIssue = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblSubject = nullptr;
    QTextEdit* txtNews = nullptr;
    ui::BrowserPane* wbNews = nullptr;
    ui::CommandBar* tbStandard = nullptr;
    ui::BusyStrip* picProcess = nullptr;
    QWidget* imgCorner = nullptr;
    net::InetControl* inetNews = nullptr;
    QTimer* tmTimeout = nullptr;
    QTimer* tmRetry = nullptr;
    QTimer* tmReaded = nullptr;
    ui::ImageList ilsIcon;
    ui::ImageList ilsHeader;
    ui::ImageList ilsToolbar;

    // Every message read or received since the window loaded, from index 1;
    // appended, never removed.
    std::vector<NewsRecord> m_arrNews{1};
    cHttpDownload* m_CheckNews = nullptr;
    cHttpDownload* m_HttpDownload = nullptr;
    // The check being read listed or refreshed a message.
    bool m_bCheckListed = false;

    // The handlers, as the worker's actions and the timers run them.
    void lvTree_ItemClick(int index);
    void lvTree_ColumnClick();
    void tbStandard_ButtonClick(const QString& key);
    void tmReaded_Timer();
    void m_CheckNews_StateChanged(const QString& key, qint32 state);
    void m_HttpDownload_StateChanged(const QString& key, qint32 state);

    // The record of the NewsID, by exact comparison from index 1; an empty
    // record when none.
    NewsRecord FindNewsRecord(const QString& newsId) const;

    // Whether a NewsID may name a message folder: not empty, not "." or
    // "..", and without "\", "/", ":" or a control character.
    static bool IsSafeNewsId(const QString& newsId);

    // The seconds a page of a page message may take.
    static constexpr int kPageTimeout = 30;

protected:
    void QueryUnload(bool& cancel) override;
    void FormUnload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void LoadLocalNews();
    void AddNewsItem(const NewsRecord& record);
    void ShowNews(int index);
    void ShowFirstNews();
    void ClearNews();
    void DeleteCheckedNews();
    void CheckNewNews();
    void ProcessChannelFiles();
    bool ParseChannelNews(const QString& answerFile);
    void RefreshListedNews(const NewsRecord& record);
    void QueuePage(const NewsRecord& record);
    void ShowBusyBar();
    void HideBusyBar();
    void PlaceBusyBar();
    void ShowOption() {}
    QString ChannelAnswerPath(int channel) const;
};

// Makes the window known by name to the main window.
void RegisterNewsManager();
