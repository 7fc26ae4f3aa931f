#pragma once
// Who a place is over time: the site's own id of the place, from the address the page shows
// when the place is open, and whether its header says it is closed.

#include <QString>
#include <QStringList>

namespace phv::search {

inline const QString StatusOpen = QStringLiteral("open");
inline const QString StatusTemporarilyClosed = QStringLiteral("temporarily_closed");
inline const QString StatusPermanentlyClosed = QStringLiteral("permanently_closed");

// "0x…:0x…" (lower case) of the first "!1s0x…:0x…" in a place address (URL-decoded first);
// empty when it has none.
QString sitePlaceId(const QString& address);

// The status a header says: the first text equal (blanks collapsed, case ignored) to one of
// `closedTexts` (endpoints.json's, see common/Endpoints.h) gives its closed status, none
// gives "open".
QString businessStatusFromHeader(const QStringList& headerTexts, const QStringList& closedTexts);

} // namespace phv::search
