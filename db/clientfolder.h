#pragma once

#include <QString>

namespace demo {

struct ClientFolderOptions {
    QString dsn = "sqlite:demo.db";
    QString user = "vorlex";
    QString password;  // the database account's; empty for the embedded file
};

// Lays out a client folder: the configuration file, the client folders and
// every text file the client reads. A file already there is overwritten; every
// other file is left alone. A folder or file that exists in another letter
// case is reused, because the client finds its paths without regard to case.
// Throws std::invalid_argument when an option would not survive the client's
// read of the configuration file (a line break, more than 255 bytes, a
// password over kDbPasswordMaxBytes), and
// std::runtime_error when a folder or file cannot be written.
void WriteDemoClientFolder(const QString& folder, const ClientFolderOptions& options);

// The option checks of WriteDemoClientFolder alone, with its exceptions, so
// that a tool can refuse its arguments before it builds anything.
void CheckClientFolderOptions(const ClientFolderOptions& options);

}  // namespace demo
