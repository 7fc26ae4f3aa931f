#pragma once
// Looks at the page a search opened for the site's block answer (common/BlockRecognisers.h), with one
// page script and no fixed waits, so that a search that is not blocked costs next to nothing.

#include "search/BlockPolicy.h"

#include <QString>

#include <optional>

namespace phv::search {

class SearchContext;

struct OpenedPage
{
    QString address;
    QString title;
    int httpStatus = 0; // the main document's HTTP status; 0 for none
    std::optional<BlockKind> block;
};

OpenedPage inspectOpenedPage(SearchContext& context);

} // namespace phv::search
