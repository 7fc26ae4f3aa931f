#pragma once
// What a program loads at run time, mapped to Debian packages: the dynamic loader's own
// record (LD_DEBUG=files) of every process of a run, browser helpers included, and the
// files mapped by a running process tree; dpkg names the package of each file, and the
// installed packages' Depends say which packages a package brings along.

#include <QMap>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

namespace phv_test::package {

// Makes every process started with `env` (and its children) write the loader's record of
// the objects it loads to files "prefix.PID", and Qt report the plug-ins it loads.
void traceLoading(QProcessEnvironment& env, const QString& prefix);

// Absolute paths of the shared objects (libraries and plug-ins) in the records "prefix.*".
QSet<QString> loadedObjects(const QString& prefix);

// The plug-ins Qt reports as loaded (QT_DEBUG_PLUGINS=1) in a process's standard error.
QSet<QString> pluginsQtReported(const QString& standardError);

// Absolute paths of the shared objects mapped now by `pid` and every process below it.
QSet<QString> mappedObjects(qint64 pid);

// The installed packages that own each file ("libqt6core6", no architecture); a file no
// package owns maps to an empty list. /lib and /usr/lib spellings of a path are both tried.
QMap<QString, QStringList> owningPackages(const QStringList& files);

// The installed packages a fresh machine gets with `package`: the package, every package
// reachable through Depends and Pre-Depends (an installed alternative or provider counts),
// and the essential packages every Debian system has.
QSet<QString> dependencyClosure(const QString& package);

// One line per object whose package is outside `closure` or that no package owns.
QStringList objectsOutsideClosure(const QSet<QString>& objects, const QSet<QString>& closure);

} // namespace phv_test::package
