#pragma once
// The reviews of the open place as a reviews block: "<reviews>" + one "<review>" per review
// (user, stars, comment, XML-escaped) + "</reviews>", or the empty text when none was taken.

#include <QString>

namespace phv::search {

class SearchContext;

// mainReviewsOnly: read the few reviews of the place pane without opening the full list
// (a hotel is read from its full list, 3 reviews at most). onlyWithComment: skip reviews
// without text. The configured limit (opinionesLimite, 0 = none) caps the reviews examined.
// The block never grows past 32700 characters of reviews.
QString readReviews(SearchContext& context, bool mainReviewsOnly, bool onlyWithComment);

// One review element of the block.
QString reviewElement(const QString& user, const QString& stars, const QString& comment);
// The leading digits of a star label as a number ("4 estrellas" -> "4"; "0" without digits).
QString starsFromLabel(const QString& label);

} // namespace phv::search
