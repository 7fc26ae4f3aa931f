#pragma once
// The reviews block of a record ("<reviews><review><user>..</user><stars>..</stars>
// <userComment>..</userComment></review>...</reviews>") read as a list of reviews.

#include <QString>
#include <vector>

struct STRopinion
{
    QString user;
    QString stars;
    QString userComment;
};

// Parses the block as stored in the workbook cell, with its values still XML-escaped.
// False when the text is not well-formed; `reviews` then holds nothing. An empty block
// parses to no reviews. Line breaks inside values come back as CR.
bool parseReviewsBlock(const QString& block, std::vector<STRopinion>& reviews);
