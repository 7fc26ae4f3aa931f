#pragma once
// How a line of the keyword box becomes the keyword a run searches. Shared by the search run
// and the job list of runs with several browsers, which must agree on it.

#include <QString>

namespace phv {

// A keyword line as the run searches it: trimmed, put between double quotes when it holds
// " e " (any letter case), character references decoded. Empty: the line is not searched.
QString keywordForSearch(const QString& line);

// True when the keyword is itself an address to open ("https://" in any letter case).
bool isUrlKeyword(const QString& keyword);

} // namespace phv
