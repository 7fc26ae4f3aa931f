/*
 * Derives a place's id and its open or closed status from texts already read from the page. Both
 * functions keep no state between calls, and PlaceHarvester::readIdentity combines their results
 * in the record.
 */
#include "search/PlaceIdentity.h"

#include <QRegularExpression>
#include <QUrl>

namespace phv::search {

QString sitePlaceId(const QString& address)
{
    static const QRegularExpression id(QStringLiteral("!1s(0x[0-9a-fA-F]+:0x[0-9a-fA-F]+)"));
    // Decoding first lets "%211s0xAB%3A0xCD" match as "!1s0xAB:0xCD"; lower case then makes ids
    // comparable as plain text.
    const QRegularExpressionMatch match = id.match(QUrl::fromPercentEncoding(address.toUtf8()));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

QString businessStatusFromHeader(const QStringList& headerTexts, const QStringList& closedTexts)
{
    // An entry may carry its status in front: "temporarily_closed:Cerrado hoy" compares "Cerrado
    // hoy". Without a prefix, the wording decides.
    const QString temporarily = StatusTemporarilyClosed + QLatin1Char(':');
    const QString permanently = StatusPermanentlyClosed + QLatin1Char(':');
    for (const QString& header : headerTexts) {
        const QString said = header.simplified();
        for (const QString& entry : closedTexts) {
            QString text = entry;
            QString status;
            if (entry.startsWith(temporarily)) {
                status = StatusTemporarilyClosed;
                text = entry.mid(temporarily.size());
            } else if (entry.startsWith(permanently)) {
                status = StatusPermanentlyClosed;
                text = entry.mid(permanently.size());
            } else {
                // "Temporarily", "temporalmente", "temporairement", "temporaneamente"…
                status = entry.contains(QStringLiteral("tempor"), Qt::CaseInsensitive) ? StatusTemporarilyClosed
                                                                                       : StatusPermanentlyClosed;
            }
            text = text.simplified();
            // The whole header text must match, so a longer text merely containing the phrase does
            // not close the place.
            if (!text.isEmpty() && said.compare(text, Qt::CaseInsensitive) == 0)
                return status;
        }
    }
    return StatusOpen;
}

} // namespace phv::search
