/*
 * Reads one section's SERVER key from the configuration file and returns it only when it parses
 * strictly as an http or https address with a host.
 */
#include "infocenter/webserver.h"

#include "core/config.h"
#include "platform/text/inifile.h"

#include <QUrl>

QString ConfiguredWebServer(const QString& section)
{
    const text::IniFile ini(ClientFolderPath(QString::fromLatin1(kConfigurationFileName)));
    QString server = ini.value(section, QStringLiteral("SERVER")).trimmed();
    while (server.endsWith(u'/'))
        server.chop(1);
    const QUrl url(server, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return {};
    return server;
}
