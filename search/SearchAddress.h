#pragma once
// How one keyword and one locality become a map-site query and search address.

#include "core/LocationChoices.h"
#include "common/SearchKeyword.h"

#include <QString>

namespace phv::search {

// The province text of the one entry that stands for "search the keyword alone".
// It is message 26 of the language table ("-ListaVacia-").

// keywordForSearch and isUrlKeyword (common/SearchKeyword.h), also under this namespace.
using phv::isUrlKeyword;
using phv::keywordForSearch;

// An address keyword as a browser's address bar takes it: parsed tolerantly, with blanks,
// "|", a "%" that starts no escape and other characters a strict parser refuses
// percent-encoded. Empty when no browser could open it (no scheme, no host, a bad host).
QString addressBarForm(const QString& keyword);

// mapSite + "/maps?hl=" + code + "&force=tt".
QString baseAddress(const QString& mapSite, const QString& languageCode);

// Only the part of a locality-list text before its first "/", trimmed.
QString placeName(const QString& text);

struct SearchAddress
{
    QString nearText;  // N
    QString placeText; // P
    QString query;
    QString address;   // percent-encoded
    bool localityDriftArmed = false;
    bool provinceDriftArmed = false;
};

struct QueryOptions
{
    bool singleLocality = false; // localidadID non-zero
    bool loopLocalities = false; // loopUbicaciones
    bool forceCountry = false;   // forzarPaisEnBusqueda
};

// The query and address of keyword K for locality entry L. `emptyListMarker` is the province
// text of the "keyword alone" entry.
SearchAddress buildSearchAddress(const QString& base, const QString& connector, const QString& keyword,
                                 const LocalityEntry& locality, const QueryOptions& options,
                                 const QString& emptyListMarker);

} // namespace phv::search
