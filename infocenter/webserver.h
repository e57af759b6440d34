#pragma once

// The intranet web servers of the help viewer's start page and of the
// feedback pages: settings of the installation, each the key SERVER of its
// own section of the configuration file ("http://help.library.edu.cn:8080").

#include <QString>

// The server of that section as a web address without a closing "/", to
// which a page's path ("/index.php") is appended; empty when the section names
// none, or names one that is no http or https address (nothing else is
// opened from these windows).
QString ConfiguredWebServer(const QString& section);
