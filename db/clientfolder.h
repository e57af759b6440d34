#pragma once

#include <QString>

#include <optional>

namespace demo {

struct ClientFolderOptions {
    QString dsn = "sqlite:demo.db";
    QString user = "vorlex";
    QString password;  // the database account's; empty for the embedded file
};

// Lays out a client folder: the configuration file, the client folders and
// every text file the client reads. A file already there is overwritten, but
// for the message centre's settings, where the sections and keys a library
// added (its channels) are kept; every other file is left alone. A folder or file that exists in another letter
// case is reused, because the client finds its paths without regard to case.
// Throws std::invalid_argument when an option would not survive the client's
// read of the configuration file (a line break, more than 255 bytes, a
// password over kDbPasswordMaxBytes), and
// std::runtime_error when a folder or file cannot be written.
void WriteDemoClientFolder(const QString& folder, const ClientFolderOptions& options);

// The DSN the folder's configuration file opens ("" when it names none), or
// nothing when the folder holds no configuration file. Throws
// std::runtime_error when the file is there but cannot be read.
std::optional<QString> ConfiguredDsn(const QString& folder);

// The option checks of WriteDemoClientFolder alone, with its exceptions, so
// that a tool can refuse its arguments before it builds anything.
void CheckClientFolderOptions(const ClientFolderOptions& options);

}  // namespace demo
