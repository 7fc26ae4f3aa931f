#pragma once
// Reads one HTML page with a real HTML parser: the addresses it shows or hides and the
// links it offers.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace mailfetch {

struct PageLink
{
    QUrl url;        // absolute, without fragment
    QString text;    // the link's visible text, for choosing contact pages first
};

struct PageScan
{
    QStringList addresses;
    QVector<PageLink> links;
};

// Stops reading with what it has found when the deadline passes.
PageScan scanPage(const QByteArray& html, const QUrl& pageUrl,
                  const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));

} // namespace mailfetch
