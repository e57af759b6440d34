/*
 * Runs a queue of HTTP downloads one item at a time. StartDownload sets the current index to 1,
 * and StartNextDownload prepares the control and the timers for that item. It then either sends a
 * GET, whose progress comes back through InetStateChanged and ReadBody, or fetches the whole
 * answer at once in AsyncHttpDownload. Both paths end an item through EndItem, which moves
 * m_CompletedCount on and starts the next item until the list is used up, then reports state 8.
 * Init must bind a control before StartDownload, since without one no item is started. m_Request
 * ties every event and read to the request that issued it.
 */
#include "infocenter/cHttpDownload.h"

#include "core/lasterror.h"
#include "platform/net/inet.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/runtimeerror.h"
#include "platform/text/codepage.h"
#include "platform/text/paths.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

namespace {

// ReadBody's read size; while the body is still coming it waits until at least this many bytes are
// available.
constexpr qint64 kChunkBytes = 1024;
// Both timers tick once a second, so an item's Timeout counts seconds and kRetryAllowanceTicks
// counts ticks.
constexpr int kTickMs = 1000;
// The pause between Cancel calls while the control still reports a request running.
constexpr int kCancelWaitMs = 1000;
constexpr int kBetweenItemsMs = 100;
// The ticks RetryTick lets pass while a length is known, before it clears that length and switches
// its timer off.
constexpr qint32 kRetryAllowanceTicks = 10;

void DoEvents()
{
    QCoreApplication::processEvents();
}

void Sleep(unsigned long milliseconds)
{
    QThread::msleep(milliseconds);
}

// A Content-Length header's value; 0 when it is not a whole number.
qint64 LengthOf(const QString& header)
{
    bool ok = false;
    const qint64 length = header.trimmed().toLongLong(&ok);
    // Zero or negative counts as unknown: " 2048 " gives 2048 after trimming, while "-5" or "abc"
    // gives 0.
    return ok && length > 0 ? length : 0;
}

}  // namespace

// Element 0 is a placeholder, so item indexes run 1..N in step with m_CompletedCount and
// DownloadListCount is size − 1.
cHttpDownload::cHttpDownload(QObject* parent) : QObject(parent), m_Items(1)
{
}

cHttpDownload::~cHttpDownload()
{
    // StopDownload returns at once on an idle queue, so DiscardDestination runs again to drop any
    // temporary file.
    StopDownload();
    DiscardDestination();
    for (const QMetaObject::Connection& binding : m_Bindings)
        disconnect(binding);
    m_Items.resize(1);
}

bool cHttpDownload::HasItem(qint32 index) const
{
    // Only 1..size−1 are items; with two queued, only 1 and 2 are true.
    return index >= 1 && index < static_cast<qint32>(m_Items.size());
}

QString cHttpDownload::CurrentKey() const
{
    // The key is empty when the current index names no item, for example after Clear on a running
    // queue.
    return HasItem(m_CompletedCount) ? m_Items[static_cast<size_t>(m_CompletedCount)].Key : QString();
}

qint32 cHttpDownload::FindDownloadKey(const QString& key) const
{
    // Exact, case-sensitive match from index 1 on; 0 means not found, since element 0 holds no
    // item.
    for (size_t i = 1; i < m_Items.size(); ++i) {
        if (m_Items[i].Key == key)
            return static_cast<qint32>(i);
    }
    return 0;
}

void cHttpDownload::Clear()
{
    m_Items.resize(1);
}

void cHttpDownload::AddHttpDownload(const QString& sKey, const QString& sSrcUrl, const QString& sDesUrl, qint32 lPort,
                                    bool Async, qint32 lTimeout)
{
    // The check throws before anything is appended, so the queue is unchanged.
    if (FindDownloadKey(sKey) != 0)
        throw RuntimeError(kDuplicateKeyError, u"关键值重复"_qs, u"cHttpDownload"_qs);
    DownloadItem item;
    item.Key = sKey;
    item.SrcUrl = QString(sSrcUrl).replace(u'\\', u'/');
    item.DesUrl = QString(sDesUrl).replace(u'/', u'\\');
    item.Port = lPort;
    item.Async = Async;
    item.Timeout = lTimeout;
    m_Items.push_back(item);
}

void cHttpDownload::SetLimits(qint64 maxBytes, int maxMilliseconds)
{
    // StartNextDownload hands these to the control at each item's start.
    m_SizeLimit = maxBytes;
    m_TimeLimitMs = maxMilliseconds;
}

void cHttpDownload::TimersOff()
{
    if (m_TimeoutTimer)
        m_TimeoutTimer->stop();
    if (m_RetryTimer)
        m_RetryTimer->stop();
}

void cHttpDownload::Init(net::InetControl* it, QTimer* tmTimeout, QTimer* tmRetry)
{
    // Earlier bindings are removed first, so calling Init again does not deliver each event twice.
    for (const QMetaObject::Connection& binding : m_Bindings)
        disconnect(binding);
    m_Bindings.clear();
    m_Inet = it;
    m_TimeoutTimer = tmTimeout;
    m_RetryTimer = tmRetry;
    if (m_Inet)
        m_Bindings.append(connect(m_Inet, &net::InetControl::StateChanged, this, &cHttpDownload::InetStateChanged));
    if (m_TimeoutTimer)
        m_Bindings.append(connect(m_TimeoutTimer, &QTimer::timeout, this, &cHttpDownload::TimeoutTick));
    if (m_RetryTimer)
        m_Bindings.append(connect(m_RetryTimer, &QTimer::timeout, this, &cHttpDownload::RetryTick));
    TimersOff();
}

void cHttpDownload::StopDownload()
{
    if (!m_StillExecuting)
        return;
    m_StillExecuting = false;
    // A zero request makes RequestIsCurrent false for any late event of the cancelled request.
    m_Request = 0;
    if (m_Inet)
        m_Inet->Cancel();
    DiscardDestination();
    // Both timers: an armed retry timer would send the stopped item's request again.
    TimersOff();
}

void cHttpDownload::StartDownload()
{
    // On an empty queue no state 0 is raised and nothing changes.
    if (DownloadListCount() <= 0)
        return;
    m_CompletedCount = 1;
    m_StillExecuting = true;
    emit StateChanged(QString(), 0, 0, 0);
    // Lets receivers of state 0 run before the first item starts.
    DoEvents();
    StartNextDownload(m_CompletedCount);
}

void cHttpDownload::StartNextDownload(qint32 index)
{
    if (!m_Inet)
        return;
    // This blocks the thread, cancelling once a second, until the control is idle.
    while (m_Inet->StillExecuting()) {
        m_Inet->Cancel();
        Sleep(kCancelWaitMs);
    }
    m_Request = 0;
    DiscardDestination();
    if (!HasItem(index))
        return;
    DownloadItem& item = m_Items[static_cast<size_t>(index)];
    m_FileLength = 0;
    m_BodyStarted = false;
    m_Received = 0;
    item.FileLength = -1;
    // Timeout is in seconds. With 1 or more, the tick counter restarts and the control gets the
    // same limit; with 0 or less, there is no watch.
    if (item.Timeout >= 1) {
        m_TimeoutCount = 0;
        if (m_TimeoutTimer) {
            m_TimeoutTimer->setInterval(kTickMs);
            m_TimeoutTimer->start();
        }
        m_Inet->setRequestTimeout(item.Timeout);
    } else {
        m_Inet->setRequestTimeout(0);
        if (m_TimeoutTimer)
            m_TimeoutTimer->stop();
    }
    if (m_RetryTimer)
        m_RetryTimer->setInterval(kTickMs);
    m_Inet->setBodyLimit(m_SizeLimit);
    m_Inet->setTransferLimitMs(m_TimeLimitMs);
    m_Inet->setProtocol(net::icHTTP);
    // Ports above 32767 are handed over whole.
    m_Inet->setRemotePort(static_cast<quint16>(item.Port));
    const QString key = item.Key;
    const QString source = item.SrcUrl;
    // Async true selects the blocking fetch.
    const bool blocking = item.Async;
    emit StateChanged(key, 1, 0, 0);
    if (blocking) {
        AsyncHttpDownload(index);
    } else {
        // The request id is kept so that only this request's events and reads are acted on.
        m_Request = m_Inet->Execute(source, u"GET"_qs, this);
        if (m_RetryTimer)
            m_RetryTimer->start();
    }
}

void cHttpDownload::AsyncHttpDownload(qint32 Index)
{
    if (!m_Inet || !HasItem(Index))
        return;
    // A copy, so the fetch uses the item's fields as they were when it began.
    const DownloadItem item = m_Items[static_cast<size_t>(Index)];
    const bool wasRunning = m_StillExecuting;
    m_Inet->setBodyLimit(m_SizeLimit);
    // While set, TimeoutTick ignores ticks.
    m_Fetching = true;
    const QByteArray answer = m_Inet->OpenURL(item.SrcUrl);
    m_Fetching = false;
    TimersOff();
    // Stopped while the answer was awaited: the stop ended the queue.
    if (wasRunning && !m_StillExecuting)
        return;
    // The test is made on the text; the file gets the bytes as received.
    const QString text = text::FromCodePage(answer);
    // An answer without "<items>" fails the item with state 7 and writes nothing.
    if (text.contains(u"<items>")) {
        QSaveFile file(text::ResolvePath(item.DesUrl));
        // The bytes go to a temporary file that replaces the destination only on commit. Any
        // failure throws, and EndItem is not reached.
        if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.commit())
            throw RuntimeError(vbErr::PathFileAccessError, {}, u"cHttpDownload"_qs);
        // This counts the characters of the decoded text, which can differ from the byte count
        // when characters take several bytes.
        const qint64 characters = text.size();
        emit StateChanged(item.Key, 4, characters, characters);
    } else {
        emit StateChanged(item.Key, 7, 0, 0);
    }
    EndItem();
}

void cHttpDownload::EndItem()
{
    // A body not yet whole (the item timed out) never takes the destination's place.
    DiscardDestination();
    // Each next item starts from within the end of the previous one, after a 100 ms pause.
    if (m_CompletedCount < DownloadListCount()) {
        ++m_CompletedCount;
        Sleep(kBetweenItemsMs);
        StartNextDownload(m_CompletedCount);
        return;
    }
    m_StillExecuting = false;
    m_Request = 0;
    TimersOff();
    emit StateChanged(QString(), 8, 0, 0);
    if (m_Inet)
        m_Inet->Cancel();
}

bool cHttpDownload::RequestIsCurrent(quint64 request) const
{
    // Request 0 is never current. The request must be both this queue's latest and the control's
    // current one.
    return request != 0 && request == m_Request && m_Inet && m_Inet->CurrentRequest() == request;
}

void cHttpDownload::InetStateChanged(const QObject* requester, quint64 request, int state)
{
    // Events of another requester on a shared control are ignored.
    if (requester != this)
        return;
    DoEvents();
    // The item the event belonged to may have ended while events ran.
    if (!RequestIsCurrent(request))
        return;
    // A blocking item's answer is handled by AsyncHttpDownload, so its events are ignored here.
    if (HasItem(m_CompletedCount) && m_Items[static_cast<size_t>(m_CompletedCount)].Async)
        return;
    // A failing step is skipped; the handling goes on with the next one.
    try {
        const QString key = CurrentKey();
        switch (state) {
        case net::icResponseReceived: {
            // Only the first usable length per item is kept. A non-number gives 0, so a later
            // response event reads the header again.
            if (m_FileLength != 0)
                break;
            const QString length = m_Inet->GetHeader(u"Content-Length"_qs);
            if (length.isEmpty())
                break;
            m_FileLength = LengthOf(length);
            if (HasItem(m_CompletedCount))
                m_Items[static_cast<size_t>(m_CompletedCount)].FileLength = m_FileLength;
            break;
        }
        case net::icReceivingResponse:
            // Only whole chunks while the body is coming; the rest at its end.
            ReadBody(request, false);
            break;
        case net::icResponseCompleted: {
            const bool whole = ReadBody(request, true);
            m_Receiving = false;
            // CommitDestination gives true when no file could be opened, so such an item still
            // counts as stored.
            const bool stored = whole && CommitDestination();
            DiscardDestination();
            // If the queue was stopped, or its request superseded, during the read or the commit,
            // nothing is reported.
            if (!m_StillExecuting || !RequestIsCurrent(request))
                break;
            if (stored) {
                // With no Content-Length, the bytes received stand in; 5000 bytes received gives
                // state 4 with 5000, 5000.
                const qint64 length = m_FileLength > 0 ? m_FileLength : m_Received;
                emit StateChanged(key, 4, length, length);
            } else {
                emit StateChanged(key, 7, 0, 0);
            }
            // Checked again because receivers of StateChanged may have stopped the queue.
            if (m_StillExecuting && RequestIsCurrent(request))
                EndItemReported();
            break;
        }
        case net::icError:
            m_Receiving = false;
            DiscardDestination();
            emit StateChanged(key, 7, 0, 0);
            if (m_StillExecuting && RequestIsCurrent(request))
                EndItemReported();
            break;
        default:
            break;
        }
    } catch (...) {
        // The error is cleared so it does not outlive this event.
        Err.Clear();
    }
}

bool cHttpDownload::ReadBody(quint64 request, bool toEnd)
{
    const QString key = CurrentKey();
    for (;;) {
        if (!RequestIsCurrent(request))
            return false;
        // Before the end, fewer than 1024 waiting bytes means the read waits for the next event.
        if (!toEnd && m_Inet->BytesAvailable() < kChunkBytes)
            return false;
        m_Receiving = true;
        const QByteArray chunk = m_Inet->GetChunk(kChunkBytes);
        // The first chunk opens the destination and stops the time-out watch, which covers only
        // the wait for the first data.
        if (!m_BodyStarted) {
            m_BodyStarted = true;
            OpenDestination();
            emit StateChanged(key, 2, m_FileLength, 0);
            if (m_TimeoutTimer)
                m_TimeoutTimer->stop();
        }
        m_Received += chunk.size();
        // After a short write the save file is cancelled, so the later commit fails and the item
        // is reported 7.
        if (m_FileNo && m_FileNo->write(chunk) != chunk.size())
            m_FileNo->cancelWriting();
        emit StateChanged(key, 3, m_FileLength, m_Received);
        // An empty chunk marks the body's end, after a last state 3 with an unchanged count.
        if (chunk.isEmpty())
            return true;
    }
}

void cHttpDownload::OpenDestination()
{
    DiscardDestination();
    const QString destination = HasItem(m_CompletedCount) ? m_Items[static_cast<size_t>(m_CompletedCount)].DesUrl
                                                           : QString();
    // A destination that cannot be written takes no bytes; the states are
    // raised all the same.
    if (destination.isEmpty())
        return;
    auto file = std::make_unique<QSaveFile>(text::ResolvePath(destination));
    // If opening fails, m_FileNo stays null; bytes are then counted but not written.
    if (file->open(QIODevice::WriteOnly))
        m_FileNo = std::move(file);
}

bool cHttpDownload::CommitDestination()
{
    if (!m_FileNo)
        return true;
    const bool stored = m_FileNo->commit();
    // The file is released whether or not the commit succeeded.
    m_FileNo.reset();
    return stored;
}

void cHttpDownload::DiscardDestination()
{
    // The temporary file goes with it; the destination is left as it was.
    m_FileNo.reset();
}

void cHttpDownload::TimeoutTick()
{
    // Ticks of a shared timer while this queue does not run, or while a
    // blocking fetch (bounded by its own wait) is under way, are not its.
    if (!m_StillExecuting || m_Fetching)
        return;
    try {
        // With Timeout 5, ticks 1 to 5 return, and the sixth ends the item.
        ++m_TimeoutCount;
        if (HasItem(m_CompletedCount)) {
            const DownloadItem& item = m_Items[static_cast<size_t>(m_CompletedCount)];
            if (m_TimeoutCount <= item.Timeout)
                return;
            // Which state is raised depends on the item's FileLength: 6 when non-zero, else 5.
            emit StateChanged(item.Key, item.FileLength != 0 ? 6 : 5, 0, 0);
        }
        // With no current item (the list was cleared), the tick goes straight to ending it.
        m_TimeoutCount = 0;
        if (m_TimeoutTimer)
            m_TimeoutTimer->stop();
    } catch (...) {
        Err.Clear();
    }
    // The item ends even when the block above threw.
    EndItemReported();
}

void cHttpDownload::EndItemReported()
{
    // No caller waits on a tick or an event of the control: an item that
    // cannot start is reported, fails, and the queue goes on with the next.
    while (m_StillExecuting) {
        try {
            EndItem();
            return;
        } catch (...) {
            LIB_SetErrFromCurrentException();
            LIB_ErrorHandle();
            // The state 7 goes under the key of the item that failed to start.
            emit StateChanged(CurrentKey(), 7, 0, 0);
        }
    }
}

void cHttpDownload::RetryTick()
{
    // The check never re-sends: while the queue runs it does nothing, and a
    // stopped or finished queue has its retry timer switched off.
    if (m_StillExecuting || !m_Inet || m_Inet->StillExecuting() || m_Receiving)
        return;
    // While a length is known, the timer is left running for up to 10 ticks. Otherwise it stops at
    // the first tick.
    if (m_FileLength != 0) {
        if (++m_RetryCount <= kRetryAllowanceTicks)
            return;
        m_RetryCount = 0;
        m_FileLength = 0;
    } else {
        m_RetryCount = 0;
    }
    if (m_RetryTimer)
        m_RetryTimer->stop();
}

bool cHttpDownload::ParseHttpUrl(const QString& address, QString& host, QString& path, qint32& port)
{
    // The outputs are cleared first, so a false return leaves them empty and the port 0.
    host.clear();
    path.clear();
    port = 0;
    const QString trimmed = address.trimmed();
    const qsizetype schemeEnd = trimmed.indexOf(u"://");
    if (schemeEnd < 0)
        return false;
    if (trimmed.left(schemeEnd + 3).compare(u"http://", Qt::CaseInsensitive) != 0)
        return false;
    const QString rest = trimmed.mid(schemeEnd + 3);
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return false;
    path = rest.mid(slash + 1);
    const QString hostAndPort = rest.left(slash);
    const qsizetype colon = hostAndPort.indexOf(u':');
    if (colon >= 0) {
        host = hostAndPort.left(colon);
        port = rt::CLng(hostAndPort.mid(colon + 1));
    } else {
        host = hostAndPort;
        port = 80;
    }
    return true;
}
