#include "refresh/StateSwap.h"

#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace phv::refresh {

namespace {

using nlohmann::json;

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString journalPath(const QString& projectFolder)
{
    return refreshFolder(projectFolder) + QStringLiteral("swap.json");
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

json listJson(const QStringList& names)
{
    json array = json::array();
    for (const QString& name : names)
        array.push_back(name.toStdString());
    return array;
}

QStringList listFrom(const json& array)
{
    QStringList names;
    if (array.is_array())
        for (const json& name : array)
            if (name.is_string())
                names << QString::fromStdString(name.get<std::string>());
    return names;
}

bool writeJournal(const QString& projectFolder, const json& journal, QString* error)
{
    return phv::writeFileAtomically(journalPath(projectFolder), QByteArray::fromStdString(journal.dump()), error);
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// One rename of the list; already done when only the target is there.
bool moveEntry(const QString& from, const QString& to, QString* error)
{
    if (!QFileInfo::exists(from))
        return QFileInfo::exists(to) || fail(error, QStringLiteral("neither %1 nor %2 is there").arg(from, to));
    if (!QDir().rename(from, to))
        return fail(error, QStringLiteral("%1 could not be moved to %2").arg(from, to));
    return true;
}

} // namespace

QString refreshFolder(const QString& projectFolder)
{
    return withSlash(projectFolder) + QStringLiteral("refresh/");
}

QString workFolder(const QString& projectFolder)
{
    return refreshFolder(projectFolder) + QStringLiteral("work/");
}

QString historyFolder(const QString& projectFolder)
{
    return withSlash(projectFolder) + QStringLiteral("history/");
}

QStringList historyStates(const QString& projectFolder)
{
    return QDir(historyFolder(projectFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

bool swapInRefreshedState(const QString& projectFolder, const QString& stamp, QString* error,
                          const SwapStepCheck& check)
{
    if (swapPending(projectFolder))
        return finishPendingSwap(projectFolder, error, check);
    const QString work = workFolder(projectFolder);
    if (!QFileInfo::exists(work + QStringLiteral("$phv_scrap.tmp")))
        return fail(error, QStringLiteral("the refreshed state is not complete in ") + work);
    if (stamp.isEmpty() || stamp.contains(QLatin1Char('/')) || QFileInfo::exists(historyFolder(projectFolder) + stamp))
        return fail(error, QStringLiteral("the time stamp \"%1\" cannot name a kept state").arg(stamp));
    QStringList previous = entriesOf(projectFolder);
    previous.removeAll(QStringLiteral("refresh"));
    previous.removeAll(QStringLiteral("history"));
    json journal;
    journal["stamp"] = stamp.toStdString();
    journal["phase"] = "out";
    journal["previous"] = listJson(previous);
    journal["refreshed"] = listJson(entriesOf(work));
    if (!writeJournal(projectFolder, journal, error))
        return false;
    return finishPendingSwap(projectFolder, error, check);
}

bool swapPending(const QString& projectFolder)
{
    return QFileInfo::exists(journalPath(projectFolder));
}

bool finishPendingSwap(const QString& projectFolder, QString* error, const SwapStepCheck& check)
{
    if (!swapPending(projectFolder))
        return true;
    QFile file(journalPath(projectFolder));
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    json journal = json::parse(file.readAll().toStdString(), nullptr, false);
    file.close();
    if (!journal.is_object() || !journal.contains("stamp") || !journal["stamp"].is_string())
        return fail(error, QStringLiteral("the swap list %1 cannot be read").arg(journalPath(projectFolder)));
    const QString folder = withSlash(projectFolder);
    const QString kept = historyFolder(folder) + QString::fromStdString(journal["stamp"].get<std::string>()) + '/';
    const QString work = workFolder(folder);
    int step = 0;
    const auto go = [&check, &step] { return !check || check(step++); };
    const auto stopped = [error] { return fail(error, QStringLiteral("the swap was stopped")); };

    if (journal.value("phase", "") == "out") {
        if (!QDir().mkpath(kept))
            return fail(error, QStringLiteral("%1 could not be made").arg(kept));
        for (const QString& name : listFrom(journal["previous"])) {
            if (!go())
                return stopped();
            if (!moveEntry(folder + name, kept + name, error))
                return false;
        }
        // From here on the names in the project folder are the refreshed state's.
        journal["phase"] = "in";
        if (!writeJournal(folder, journal, error))
            return false;
    }
    for (const QString& name : listFrom(journal["refreshed"])) {
        if (!go())
            return stopped();
        if (!moveEntry(work + name, folder + name, error))
            return false;
    }
    if (!go())
        return stopped();
    if (!QDir(refreshFolder(folder)).removeRecursively())
        return fail(error, QStringLiteral("%1 could not be removed").arg(refreshFolder(folder)));
    return true;
}

} // namespace phv::refresh
