#pragma once
// The coordinates of the open place (from the browser's address, else from the page source
// around the place id) and its share link and embed code (from the share dialog).

#include <QPair>
#include <QString>

#include <functional>

namespace phv::search {

class SearchContext;

namespace patterns {
inline const QString AddressCoordinates =
    QStringLiteral(R"((?=)(\!3d)(?<latitud>[\-]?[\d]*\.[\d]*)(\!4d)(?<longitud>[\-]?[\d]*\.[\d]*)(?=\?|\!|$))");
inline const QString PlaceId = QStringLiteral(R"((0x)(?<parte1>.*)\!5)");
inline const QString NearIdCoordinates =
    QStringLiteral(R"((,|\!3d)(?<latitud>[\-]?[\d]*\.[\d]*)(,|!4d)(?<longitud>[\-]?[\d]*\.[\d]*)(?=\]|\?|$))");
} // namespace patterns

// Latitude + "|" + longitude of the open place, or the empty text when either is missing.
// Reads the browser's address and, when that holds no coordinates, the page HTML into the
// detail snapshot.
QString readCoordinates(SearchContext& context);

// "tipo1" or "tipo2", "|", then 60 characters of page source next to the place id of
// address; or the empty text. Reads the page HTML into the detail snapshot; "tipo2" looks in
// the search snapshot the result-page loop read last.
QString typedExcerpt(SearchContext& context, const QString& address);

// Embed code + TAB + share link, each possibly empty; a single TAB when the place has no
// share button. Which parts are read follows the embed-code and place-link options.
QString readShareLinkAndEmbedCode(SearchContext& context);

// The pieces, on texts:
// The first match of pattern's groups latitud and longitud in subject (empty when none).
QPair<QString, QString> matchCoordinates(const QString& pattern, const QString& subject);
// The place id of an address: from after its first "0x" up to its last "!5"; empty when none.
QString placeIdFromAddress(const QString& address);
// The typed excerpt for a place id, given the two snapshots.
QString typedExcerptFrom(const QString& placeId, const QString& detailSnapshot, const QString& searchSnapshot);
// The trimmed, URL-decoded (UTF-8), lower-cased browser address.
QString normalisedAddress(const QString& address);
// The four attempts on an already normalised address; `excerpt` gives the typed excerpt.
// Latitude + "|" + longitude, or empty.
QString coordinatesFromAddress(const QString& address, const std::function<QString(const QString&)>& excerpt);

} // namespace phv::search
