#pragma once

// The client of the union card service, which keeps the union readers with
// their details, loans, loan history and overdue fines. A request is a kind
// and the reader's union id, each ended by a separator:
//     kind 0x1F id 0x1D      sent as <base>/general/<operation>.php?strChr=<encoded>
// and an answer's first group (up to its first 0x1D) is a code, a message and
// the data, fields split by 0x1F and a list's records by 0x1E. The base
// address is gstrGeneralUrl; a request waits at most gintGeneralTimeout
// seconds (30 unless set).
//
// Both operations return "" at once when the control is still busy with a
// request, and "" after an error box: for the service's code "-1" (its
// message under the operation's title) and for a request that failed on the
// way (no address, no connection, the time-out: the reason under the title).

#include <QString>

namespace net {
class InetControl;
}

inline constexpr QChar kUnionFieldSep(0x1F);
inline constexpr QChar kUnionRecordSep(0x1E);
inline constexpr QChar kUnionGroupSep(0x1D);

// certsearch: the data fields after the code and the message.
QString QueryGeneralCert(const QString& id, const QString& kind, net::InetControl& client);
// redrsearch: the whole first group, the code (the record count of a list)
// and the message included.
QString QueryGeneralReader(const QString& id, qint16 kind, net::InetControl& client);
