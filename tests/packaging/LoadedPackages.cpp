/*
 * Finds the shared objects a program loaded at run time and names those that no package in a given
 * dependency closure supplies. traceLoading() has to prepare the environment before the program
 * starts; afterwards loadedObjects() reads the loader's record files and pluginsQtReported() the
 * program's standard error, while mappedObjects() needs the process still running. Their sets of
 * absolute paths go to objectsOutsideClosure(), which asks dpkg for the owners and compares them
 * with the result of dependencyClosure(). Failed reads and queries give fewer entries instead of
 * an error, so a caller has to check that expected objects are present.
 */
#include "LoadedPackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace phv_test::package {

namespace {

// Hands back standard output whatever the exit code, because dpkg-query -S reports failure when
// one path has no owner yet still prints the owners of the others. A program that cannot start
// gives an empty string, one killed after five minutes what it had printed so far.
QString runQuiet(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Takes absolute paths that end in .so or in .so and a numeric version: /usr/lib/libx.so.6 passes,
// /etc/ld.so.cache does not.
bool isSharedObject(const QString& path)
{
    static const QRegularExpression sharedObject(QStringLiteral("\\.so(\\.[0-9.]+)?$"));
    return path.startsWith(QLatin1Char('/')) && sharedObject.match(path).hasMatch();
}

// "libc6:amd64" -> "libc6"
QString withoutArchitecture(QString name)
{
    name = name.trimmed();
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.left(colon);
}

// The spellings dpkg may know a path by: as loaded, resolved, and both sides of the merged
// /usr (a package may still ship /lib/x86_64-linux-gnu/libc.so.6 while the loader reports
// /usr/lib/...).
QStringList spellings(const QString& path)
{
    QStringList paths{path};
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty() && resolved != path)
        paths << resolved;
    const QStringList merged{QStringLiteral("/lib/"), QStringLiteral("/lib64/"), QStringLiteral("/bin/"),
                             QStringLiteral("/sbin/")};
    // Walks a copy, because the body appends to paths. For "/usr/lib/a.so", mid(4) drops "/usr"
    // and "/lib/a.so" is added.
    for (const QString& one : QStringList(paths)) {
        for (const QString& top : merged) {
            if (one.startsWith(top))
                paths << QStringLiteral("/usr") + one;
            else if (one.startsWith(QStringLiteral("/usr") + top))
                paths << one.mid(4);
        }
    }
    paths.removeDuplicates();
    return paths;
}

// Names in a Depends-like field: groups joined by ",", alternatives by "|", each with an
// optional version and architecture qualifier.
QList<QStringList> relationGroups(const QString& field)
{
    QList<QStringList> groups;
    static const QRegularExpression qualifiers(QStringLiteral("\\(.*?\\)|\\[.*?\\]|<.*?>"));
    for (const QString& group : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList names;
        for (QString alternative : group.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            // Qualifiers go first: a version such as "(>= 1:2.0)" holds a colon, at which
            // withoutArchitecture() would cut. The field "a (>= 1:2.0) | b:any, c" gives the
            // groups {a, b} and {c}.
            alternative.remove(qualifiers);
            const QString name = withoutArchitecture(alternative);
            if (!name.isEmpty())
                names << name;
        }
        if (!names.isEmpty())
            groups << names;
    }
    return groups;
}

} // namespace

// Child processes inherit these variables, so helpers and workers are traced too. The loader
// writes one file per process, named prefix.PID, and does not create folders, hence the mkpath.
void traceLoading(QProcessEnvironment& env, const QString& prefix)
{
    QDir().mkpath(QFileInfo(prefix).absolutePath());
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), prefix);
    env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
}

QSet<QString> loadedObjects(const QString& prefix)
{
    // "calling init: /usr/lib/.../libQt6Core.so.6" for every object the loader brought in,
    // "file=/usr/lib/.../plugins/sqldrivers/libqsqlite.so [0];  dynamically loaded by ..."
    // for a plug-in opened by path.
    static const QRegularExpression init(QStringLiteral("calling init: (/\\S+)"));
    static const QRegularExpression opened(QStringLiteral("file=(/\\S+)\\s+\\[\\d+\\];"));
    QSet<QString> objects;
    const QFileInfo base(prefix);
    // The dot in the pattern keeps apart prefixes that start alike: "batch.*" finds batch.1234 but
    // not batch2.1234.
    const QStringList records =
        QDir(base.absolutePath()).entryList({base.fileName() + QStringLiteral(".*")}, QDir::Files);
    for (const QString& name : records) {
        QFile file(base.absolutePath() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLocal8Bit(file.readAll());
        for (const QRegularExpression* pattern : {&init, &opened})
            for (auto it = pattern->globalMatch(text); it.hasNext();) {
                const QString path = it.next().captured(1);
                if (isSharedObject(path))
                    objects.insert(path);
            }
    }
    return objects;
}

QSet<QString> pluginsQtReported(const QString& standardError)
{
    // qt.core.library: "/usr/lib/.../platforms/libqoffscreen.so" loaded library
    static const QRegularExpression quoted(QStringLiteral("\"(/[^\"]+)\""));
    QSet<QString> plugins;
    for (const QString& line : standardError.split(QLatin1Char('\n'))) {
        // "unloaded library" contains "loaded library", so the second test is what keeps unload
        // messages out.
        if (!line.contains(QStringLiteral("loaded library")) || line.contains(QStringLiteral("unloaded library")))
            continue;
        const QString path = quoted.match(line).captured(1);
        if (isSharedObject(path))
            plugins.insert(path);
    }
    return plugins;
}

QSet<QString> mappedObjects(qint64 pid)
{
    // The process tree from each process's parent in /proc/PID/stat.
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name in parentheses may itself hold blanks or a ")", so fields are counted
        // from the last ")". The line "12 (a b) S 7 ..." leaves "S 7 ...", whose field 1 is the
        // parent, 7.
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(child, fields.at(1).toLongLong());
    }
    QList<qint64> tree{pid};
    // The list grows while it is walked, so size() is read anew each round and children of
    // children are found. contains() keeps a process from entering twice.
    for (int i = 0; i < tree.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == tree.at(i) && !tree.contains(it.key()))
                tree << it.key();

    QSet<QString> objects;
    for (const qint64 member : tree) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(member));
        if (!maps.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            // The columns before the path hold no slash, so the first " /" starts the path, and
            // blanks inside the path survive. Anonymous mappings have no path and are skipped.
            const int slash = line.indexOf(" /");
            if (slash < 0 || line.endsWith("(deleted)"))
                continue;
            const QString path = QString::fromLocal8Bit(line.mid(slash + 1)).trimmed();
            if (isSharedObject(path))
                objects.insert(path);
        }
    }
    return objects;
}

QMap<QString, QStringList> owningPackages(const QStringList& files)
{
    QMap<QString, QStringList> spelled;
    QStringList all;
    for (const QString& file : files) {
        spelled.insert(file, spellings(file));
        all << spelled.value(file);
    }
    all.removeDuplicates();
    // "pkg1, pkg2: /path" or "libc6:amd64: /path"; "diversion by ..." lines name no owner.
    QMap<QString, QStringList> byPath;
    const QString answer = all.isEmpty() ? QString() : runQuiet(QStringLiteral("dpkg-query"), QStringList{"-S"} + all);
    for (const QString& line : answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("diversion ")))
            continue;
        // Splitting at ": /" passes over the colon in "libc6:amd64"; the slash stays with the
        // path.
        const int split = line.indexOf(QStringLiteral(": /"));
        if (split < 0)
            continue;
        QStringList packages;
        for (const QString& package : line.left(split).split(QLatin1Char(','), Qt::SkipEmptyParts))
            packages << withoutArchitecture(package);
        byPath[line.mid(split + 2).trimmed()] << packages;
    }
    QMap<QString, QStringList> owners;
    for (const QString& file : files) {
        QStringList packages;
        for (const QString& path : spelled.value(file))
            packages << byPath.value(path);
        packages.removeDuplicates();
        owners.insert(file, packages);
    }
    return owners;
}

QSet<QString> dependencyClosure(const QString& package)
{
    struct Installed
    {
        QList<QStringList> needs;
    };
    QMap<QString, Installed> installed;
    QMap<QString, QStringList> providers;
    QStringList essential;
    const QString list = runQuiet(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("-W"), QStringLiteral("-f=${Package}\t${db:Status-Abbrev}\t${Essential}\t${Pre-Depends}\t"
                                              "${Depends}\t${Provides}\n")});
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Empty fields are kept, so a package that provides nothing still yields six.
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The second status letter is the current state: "ii" is installed, while "rc" is removed
        // with configuration left and is skipped.
        if (fields.size() < 6 || fields.at(1).size() < 2 || fields.at(1).at(1) != QLatin1Char('i'))
            continue;
        const QString name = fields.at(0).trimmed();
        Installed& entry = installed[name];
        entry.needs << relationGroups(fields.at(3)) << relationGroups(fields.at(4));
        for (const QStringList& provided : relationGroups(fields.at(5)))
            for (const QString& virtualName : provided)
                providers[virtualName] << name;
        if (fields.at(2).trimmed() == QStringLiteral("yes"))
            essential << name;
    }

    QSet<QString> closure;
    // Essential packages are starting points too, because Debian packages may rely on them without
    // naming them in Depends.
    QStringList queue = QStringList{package} + essential;
    while (!queue.isEmpty()) {
        const QString name = queue.takeFirst();
        // Packages may depend on each other in a circle; skipping a name already in the closure
        // ends the walk.
        if (closure.contains(name) || !installed.contains(name))
            continue;
        closure.insert(name);
        // Each installed alternative and each provider of a virtual name is followed, not just the
        // first that would satisfy the group, so the closure is the widest one the installed
        // packages allow.
        for (const QStringList& group : installed.value(name).needs)
            for (const QString& alternative : group) {
                if (installed.contains(alternative))
                    queue << alternative;
                queue << providers.value(alternative);
            }
    }
    return closure;
}

QStringList objectsOutsideClosure(const QSet<QString>& objects, const QSet<QString>& closure)
{
    QStringList sorted(objects.cbegin(), objects.cend());
    sorted.sort();
    const QMap<QString, QStringList> owners = owningPackages(sorted);
    QStringList outside;
    for (const QString& object : sorted) {
        const QStringList packages = owners.value(object);
        if (packages.isEmpty()) {
            outside << object + QStringLiteral(": no package owns it");
            continue;
        }
        bool covered = false;
        // An object may have several owners, through its spellings or a shared path; one of them
        // in the closure is enough.
        for (const QString& package : packages)
            covered = covered || closure.contains(package);
        if (!covered)
            outside << object + QStringLiteral(": from ") + packages.join(QStringLiteral(", ")) +
                           QStringLiteral(", which the package does not depend on");
    }
    return outside;
}

} // namespace phv_test::package
