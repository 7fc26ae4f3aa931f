/*
 * Keeps two lists of ignored text pieces and tests websites and hosts against them. The free
 * functions do the parsing, file access and matching without any state, while FilterLists holds
 * the two texts and reaches them through list and setList, which share one mutex. Loading goes
 * from the file through readList to setList; applying goes from the editor text through cleanList
 * to setList and then to the file. The tests work on a copy of the list, outside the lock.
 */
#include "core/FilterLists.h"

#include "common/AtomicFile.h"
#include "common/ProgramFolder.h"
#include "common/TextUtils.h"

#include <QFile>
#include <QMutex>

namespace phv::filters {

namespace {

QString trimBlanks(const QString& text)
{
    int first = 0;
    int last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString cleanList(const QString& text)
{
    QString list;
    // For example " a. \n\nb." becomes "a.\rb.\r".
    for (const QString& line : phv::text::normaliseLines(text).split(QLatin1Char('\r'))) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            list += entry + QLatin1Char('\r');
    }
    // The result is never an empty text. A single CR reads as one empty entry, which listMatches
    // skips.
    return list.isEmpty() ? QStringLiteral("\r") : list;
}

std::optional<ListKind> kindFromName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QStringLiteral("web"))
        return ListKind::Web;
    if (lower == QStringLiteral("mail"))
        return ListKind::Mail;
    return std::nullopt;
}

QString fileName(ListKind kind)
{
    return kind == ListKind::Web ? QStringLiteral("webstoignore.txt") : QStringLiteral("mailstoignore.txt");
}

QStringList defaultEntries(ListKind kind)
{
    if (kind == ListKind::Web)
        return {QStringLiteral("blogspot."),   QStringLiteral("booking."),      QStringLiteral("facebook."),
                QStringLiteral("findhotel."),  QStringLiteral("business.site"), QStringLiteral("snaptravel."),
                QStringLiteral("tripadvisor"), QStringLiteral("wordpress."),    QStringLiteral("wordpress.")};
    return {QStringLiteral("@blogspot.com"), QStringLiteral("@facebook.com"),  QStringLiteral("@business.site"),
            QStringLiteral("@tripadvisor"),  QStringLiteral("@wordpress.com"), QStringLiteral("@wordpress.org")};
}

QString defaultList(ListKind kind)
{
    return phv::text::normaliseLines(defaultEntries(kind).join(QLatin1Char('\r')).toLower().trimmed());
}

QString readList(ListKind kind, bool useDefault, const QString& programFolder)
{
    QFile file(programFolder + fileName(kind));
    // useDefault is tested first, so the file is not opened when the default is asked for. The
    // folder and name are simply joined, so programFolder must end with "/".
    if (useDefault || !file.exists() || !file.open(QIODevice::ReadOnly))
        return defaultList(kind);
    QByteArray content = file.readAll();
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    return cleanList(trimBlanks(QString::fromUtf8(content)));
}

bool writeList(ListKind kind, const QString& list, const QString& programFolder)
{
    // Cleaning here keeps the file in list form even for a caller that passes raw text.
    return phv::writeFileAtomically(programFolder + fileName(kind), cleanList(list).toUtf8());
}

bool listMatches(const QString& text, const QString& list)
{
    const QString haystack = text.toLower();
    const QStringList fields = list.split(QLatin1Char('\r'));
    // The CRs are counted, not the fields: "a\rb\r" splits into 3 fields but holds 2 entries. Text
    // after the last CR is therefore not tested.
    const int entries = list.count(QLatin1Char('\r'));
    for (int k = 0; k < entries; ++k) {
        // A line of blanks would otherwise match every text that holds a blank.
        const QString entry = fields.at(k).trimmed().toLower();
        if (!entry.isEmpty() && haystack.contains(entry))
            return true;
    }
    return false;
}

} // namespace phv::filters

using phv::filters::ListKind;

namespace {

QMutex& listsMutex()
{
    // Created on first use and shared by all FilterLists objects. It is not recursive, so code
    // that holds it must not call list or setList.
    static QMutex mutex;
    return mutex;
}

} // namespace

FilterLists::FilterLists(const QString& programFolder) : m_programFolder(programFolder)
{
    // An empty folder stays empty, because that is how folder() knows to ask for the program
    // folder at each call.
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
}

QString FilterLists::folder() const
{
    return m_programFolder.isEmpty() ? phv::programFolder() : m_programFolder;
}

QString FilterLists::list(ListKind kind) const
{
    QMutexLocker lock(&listsMutex());
    // The copy is made while the lock is held, so a later setList does not change what the caller
    // got.
    return kind == ListKind::Web ? m_web : m_mail;
}

void FilterLists::setList(ListKind kind, const QString& list)
{
    QMutexLocker lock(&listsMutex());
    (kind == ListKind::Web ? m_web : m_mail) = list;
}

void FilterLists::load(ListKind kind, bool useDefault)
{
    // The file is read before setList takes the lock, so threads testing hosts do not wait for the
    // disk.
    setList(kind, phv::filters::readList(kind, useDefault, folder()));
}

bool FilterLists::save(ListKind kind)
{
    const QString normalised = phv::filters::cleanList(list(kind));
    setList(kind, normalised);
    return phv::filters::writeList(kind, normalised, folder());
}

void FilterLists::loadIgnoreLists()
{
    load(ListKind::Web, false);
    load(ListKind::Mail, false);
}

void FilterLists::apply(const QString& webEditorText, const QString& mailEditorText)
{
    // The list must be set before save, which takes its text from memory. The results of the saves
    // are dropped: after a failed write the new list still applies in memory.
    setList(ListKind::Web, phv::filters::cleanList(webEditorText));
    save(ListKind::Web);
    setList(ListKind::Mail, phv::filters::cleanList(mailEditorText));
    save(ListKind::Mail);
}

void FilterLists::restore()
{
    loadIgnoreLists();
}

void FilterLists::useDefault(ListKind kind)
{
    // Only memory changes, so restore can still bring back the list from the file.
    load(kind, true);
}

bool FilterLists::ignoresWebsite(const QString& website, const STRconfig& config) const
{
    // The setting and the empty text are tested first, which spares the lock and the search while
    // the filter is off.
    return config.FiltroWebEmails && !website.isEmpty() && phv::filters::listMatches(website, list(ListKind::Web));
}

bool FilterLists::ignoresMailHost(const QString& host, const STRconfig& config) const
{
    return config.FiltroWebEmails && !host.isEmpty() && phv::filters::listMatches(host, list(ListKind::Mail));
}
