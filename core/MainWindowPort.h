#pragma once
// The main window as the rest of the program sees it, without Qt Widgets: the run view (what
// a run shows) plus what the window owns and hands to a run or a project step: the keyword
// box, the location choices, the ignore lists and the record lines of the results list.
// The main window implements it and passes itself to the steps it calls.

#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "core/RunView.h"
#include "common/PlaceRecord.h"

#include <QString>

namespace phv {

class MainWindowPort : public RunView
{
public:
    // Keyword editor (one keyword per line).
    virtual QString keywordText() const = 0;
    virtual void setKeywordText(const QString& text) = 0;

    // Takes the country, community, province and locality choices into the project record.
    virtual void takeLocationChoices() = 0;

    // The location choices the configuration window shows (the run builds its locality
    // list from them) and the ignore lists the configuration window edits.
    virtual LocationChoices& locationChoices() = 0;
    virtual FilterLists& filterLists() = 0;

    // The record-line array under the results list (one record line per row: 24 fields
    // joined by LF) and the record list beside it.
    virtual RecordLines& recordLines() = 0;

    // The area typed or chosen for the run (any form geo's Area::parse reads); empty: none.
    virtual QString areaInput() const { return {}; }
    // A project was opened into the window: it shows what the project keeps beside its data.
    virtual void projectOpened() {}
};

} // namespace phv
