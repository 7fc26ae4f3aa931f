#pragma once
// What the search engine, the project code and the e-mail workers may do to the main and
// configuration windows, without depending on Qt Widgets. The main window implements it
// and registers itself at start-up; code that runs without windows (tests, tools) finds
// no port and skips the display.

#include "core/FilterLists.h"
#include "core/LocationChoices.h"
#include "common/PlaceRecord.h"

#include <QString>

namespace phv {

class MainWindowPort
{
public:
    virtual ~MainWindowPort() = default;

    // Status panel.
    virtual void setStatusLine1(const QString& text) = 0;
    virtual void setStatusLine2(const QString& text) = 0;
    virtual void setThreadsText(const QString& text) = 0; // e.g. "Threads: 2"

    // Options area.
    virtual void setTotalText(const QString& text) = 0;      // places harvested
    virtual void setCurrentLocality(const QString& text) = 0; // current-zone label
    virtual void setDuplicateMarkVisible(bool visible) = 0;

    // Keyword editor (one keyword per line).
    virtual QString keywordText() const = 0;
    virtual void setKeywordText(const QString& text) = 0;

    // Run controls. The run disables Start, Continue, the option panel, the configuration
    // window's map-site language choice and loop-localities box while it runs.
    virtual void setStartEnabled(bool enabled) = 0;
    virtual void setContinueEnabled(bool enabled) = 0;
    // The Cancel button sets STRconfig::Cancelado (with status line 2 = message 18) while
    // enabled.
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void setRunOptionsEnabled(bool enabled) = 0;

    // Takes the e-mails, claimed-listing and description boxes into the settings.
    virtual void takeOptionsIntoSettings() = 0;
    // Brings every control of both windows in line with the settings and rebuilds the
    // location summary.
    virtual void showSettings() = 0;
    // Takes the country, community, province and locality choices into the project record.
    virtual void takeLocationChoices() = 0;

    // The location choices the configuration window shows (the run builds its locality
    // list from them) and the ignore lists the configuration window edits.
    virtual LocationChoices& locationChoices() = 0;
    virtual FilterLists& filterLists() = 0;

    // Results list over the record-line array (one record line per row: 24 fields joined
    // by LF) and the record list beside it. The array may hold more lines than the list
    // shows; the row count decides.
    virtual RecordLines& recordLines() = 0;
    virtual int resultRowCount() const = 0;
    virtual void setResultRowCount(int rows) = 0;
    // Row `row` of the array changed; with grow the list shows one more row.
    virtual void resultRowChanged(int row, bool grow) = 0;
    virtual void setFirstColumnTitle(const QString& title) = 0;
    // Empties the list and the array and puts back the column titles and widths.
    virtual void rebuildResults() = 0;
};

void setMainWindowPort(MainWindowPort* port);
// nullptr when no window is up.
MainWindowPort* mainWindowPort();

} // namespace phv
