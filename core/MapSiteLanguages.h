#pragma once
// The map site's interface languages: 63 entries "name|code|connector" in a fixed order.
// The configuration window shows "name(code)"; UrlUsadaID is the index of the chosen entry.
// The connector joins keyword and place in a query (trimmed before use; some are empty).

#include <QString>
#include <QStringList>

namespace phv {

const QStringList& mapSiteLanguages();

// Fields of entry `index` (empty when out of range).
QString mapSiteLanguageCode(int index);
QString mapSiteLanguageConnector(int index); // trimmed

} // namespace phv
