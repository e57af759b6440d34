#pragma once

#include <QString>

// The system writes its file names as Windows does: "\" between components
// and any letter case ("CFG\BM\BaseParam\BM_MarcIDX.ini", "Lt\BarReadRule.ini").
// The client folder (the folder that holds the configuration file) may have
// been copied from a Windows installation in yet another case, so every such
// path goes through one resolver.
namespace text {

// The path with each component matched against what is on disk without
// regard to letter case: an entry spelled exactly as written wins, otherwise
// the first entry in name order that differs only in case. From the first
// component that does not exist on, the rest keep the case as written. "\"
// and "/" both separate; "." and empty components are dropped, ".." is kept
// as written. No trailing separator.
QString ResolvePath(const QString& path);

// The same for a path relative to a folder: the folder is taken as it is,
// only the components of the relative path are matched. A leading separator
// in the relative path does not make it absolute.
QString ResolvePath(const QString& base, const QString& relative);

// Deletes the folder target with everything in it, read-only entries
// included, but only when it is a strict subfolder of container: refused
// (false, nothing touched) for the container itself, anything outside it, a
// target written with "..", a target that is a symbolic link or reaches the
// outside through one, a file, or a target that does not exist. Symbolic
// links inside the tree are removed, never followed. Both paths are resolved
// as above. True when the folder is gone.
bool RemoveFolderInside(const QString& target, const QString& container);

}  // namespace text
