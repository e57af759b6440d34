#pragma once

// The HTTP download queue: fetches its items one after another into local
// files over a transfer control and two timers its owner lends it (Init),
// and reports every step through StateChanged:
//   0 the queue starts (empty key)       5 the item timed out before a length came
//   1 an item starts                     6 the item timed out after it
//   2 its first body data arrive          7 the item failed
//   3 a chunk has been written            8 the queue has finished (empty key)
//   4 the item is done
// An item is fetched event-driven (the control's GET reported through its
// state events, the body read in chunks of 1024 bytes as it arrives, a
// time-out watch of Timeout seconds) or, with Async true, blocking (the whole
// answer at once, which must contain "<items>").
//
// How this queue differs from the one the message centre was first built on:
//  - a body without a Content-Length is read and written like one with a
//    length (states 2 and 3 give FileLength 0, state 4 the bytes received);
//  - an HTTP status other than success fails the item (7) and writes nothing;
//  - the body is written as it arrives, to a temporary file beside the
//    destination that takes the destination's place only once the body is
//    whole: a failed, stopped or timed-out item leaves the destination as it
//    was and no partial file behind;
//  - lengths are counted in 64 bits, and every item is bounded: a body
//    longer than SizeLimit (or announced so), or an event-driven item not
//    done within TimeLimitMs whatever its Timeout, fails (7);
//  - the retry check never re-sends, and StopDownload switches its timer off
//    too, so a stopped queue sends nothing more;
//  - an event-driven item without a time-out watch still ends: the control
//    gives up after its idle limit and the item fails (7);
//  - a queue takes only the events of its own requests, and its timer ticks
//    act only while it runs, so two queues may share one control and timers;
//  - when the current item is gone (Clear on a running queue) the steps that
//    would read it are skipped;
//  - ports up to 65535 work, and an address that names its own port uses it;
//  - an item that cannot start when a timer tick or an event of the control
//    starts it (its destination cannot be written) is reported through
//    LIB_ErrorHandle and fails (7), and the queue goes on; started from
//    StartDownload, the error reaches its caller.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSaveFile;
class QTimer;

namespace net {
class InetControl;
}

struct DownloadItem {
    QString Key;
    QString SrcUrl;  // "\" turned into "/"
    QString DesUrl;  // "/" turned into "\"
    qint32 Port = 0;
    qint32 Timeout = 0;
    qint64 FileLength = 0;  // -1 when it starts; the Content-Length once the header came
    bool Async = false;     // true: fetched blocking
};

// The error AddHttpDownload raises for a key already queued.
inline constexpr int kDuplicateKeyError = 11000;

// The bounds of one item: the most bytes of body, and the longest an
// event-driven item may take in all (a blocking one is bounded by its own wait).
inline constexpr qint64 kDownloadSizeLimit = qint64{64} << 20;
inline constexpr int kDownloadTimeLimitMs = 10 * 60 * 1000;

class cHttpDownload : public QObject {
    Q_OBJECT
public:
    explicit cHttpDownload(QObject* parent = nullptr);
    ~cHttpDownload() override;

    // The index of the current item (1 when the queue starts).
    qint32 CompletedCount() const { return m_CompletedCount; }
    qint32 DownloadListCount() const { return static_cast<qint32>(m_Items.size()) - 1; }
    bool StillExecuting() const { return m_StillExecuting; }
    // The item at index 1..DownloadListCount().
    const DownloadItem& Item(qint32 index) const { return m_Items.at(static_cast<size_t>(index)); }

    // Removes every item; CompletedCount and StillExecuting stay.
    void Clear();
    // Appends an item; run-time error 11000 "关键值重复" for a key already queued.
    void AddHttpDownload(const QString& sKey, const QString& sSrcUrl, const QString& sDesUrl, qint32 lPort,
                         bool Async, qint32 lTimeout);
    qint64 SizeLimit() const { return m_SizeLimit; }
    int TimeLimitMs() const { return m_TimeLimitMs; }
    // Other bounds than kDownloadSizeLimit and kDownloadTimeLimitMs, from the next item on.
    void SetLimits(qint64 maxBytes, int maxMilliseconds);
    // Binds the control and the timers (again, to rebind) and switches the timers off.
    void Init(net::InetControl* it, QTimer* tmTimeout, QTimer* tmRetry);
    void StopDownload();
    // Starts the queue at item 1 when it holds an item.
    void StartDownload();
    // Fetches item Index blocking.
    void AsyncHttpDownload(qint32 Index);

    // Splits an http address into host, path (after the first "/", without
    // it) and port (80 when none is written). No operation calls it.
    static bool ParseHttpUrl(const QString& address, QString& host, QString& path, qint32& port);

signals:
    void StateChanged(const QString& Key, qint32 State, qint64 FileLength, qint64 DownloadLength);

private:
    qint32 FindDownloadKey(const QString& key) const;
    bool HasItem(qint32 index) const;
    QString CurrentKey() const;
    void StartNextDownload(qint32 index);
    void EndItem();
    void EndItemReported();
    bool RequestIsCurrent(quint64 request) const;
    void InetStateChanged(const QObject* requester, quint64 request, int state);
    bool ReadBody(quint64 request, bool toEnd);
    void OpenDestination();
    bool CommitDestination();
    void DiscardDestination();
    void TimeoutTick();
    void RetryTick();
    void TimersOff();

    std::vector<DownloadItem> m_Items;  // element 0 holds no item
    qint32 m_CompletedCount = 0;
    bool m_StillExecuting = false;
    net::InetControl* m_Inet = nullptr;
    QTimer* m_TimeoutTimer = nullptr;
    QTimer* m_RetryTimer = nullptr;
    qint64 m_FileLength = 0;
    // The temporary file the current body goes to; null before its first
    // data, or when the destination cannot be written.
    std::unique_ptr<QSaveFile> m_FileNo;
    bool m_BodyStarted = false;
    qint64 m_Received = 0;
    qint64 m_SizeLimit = kDownloadSizeLimit;
    int m_TimeLimitMs = kDownloadTimeLimitMs;
    bool m_Receiving = false;
    qint32 m_TimeoutCount = 0;
    qint32 m_RetryCount = 0;
    // The control's request of the current event-driven item.
    quint64 m_Request = 0;
    // A blocking fetch is waiting for its answer.
    bool m_Fetching = false;
    QList<QMetaObject::Connection> m_Bindings;
};
