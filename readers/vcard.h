#pragma once

// The virtual card decoding: a code a campus card service issued in place of
// a printed card, turned into the reader's card barcode before the card
// barcode look-up of the reader information window. Off unless configured
// (core/readersettings.h):
//   - mode "1" asks the decoding service at gstrVCardServer for an
//     18-character code that starts with gstrVCardPrefix; the service answers
//     the reader id, whose current card is looked up;
//   - mode "2" (with gintCardObjOn 1 and the server "NEWCAP") hands a code of
//     more than 20 characters to the local decoding program through the
//     shared text gstrVCardShared and polls its answer, once a second, at
//     most 40 times, the window blocked meanwhile.
// An empty result means a message was shown (or the program decoded
// nothing): the look-up ends there.

#include <QString>

#include <functional>

namespace net {
class InetControl;
}

// Mode "1": the service's answer for a virtual card code, any other code
// unchanged.
QString DecodeVCardCode(const QString& code, net::InetControl& inet);
// The card barcode of the reader the service names for the code, or "" after
// a message.
QString QueryVCardService(const QString& code, net::InetControl& inet);

// Mode "2": the decoded barcode, the code unchanged (the program's state
// keywords, the time-out), or "" (a refusal, an empty barcode).
QString ExchangeVCardShared(const QString& code);
// Whether the text goes to the local decoding program under the settings.
bool VCardSharedApplies(const QString& code);

// The wait between two polls of the shared text, in milliseconds: a sleep
// that lets no event run. Tests put an answerer in its place.
extern std::function<void(int milliseconds)> gfnVCardWait;
