#pragma once
// Harvesting one place of the result list: opening its detail pane, waiting until the pane
// is really the new place's, reading its fields into the record and rejecting places whose
// duplicate key the project already holds.

#include <QString>

struct PlaceRecord;

namespace phv::search {

class SearchContext;

enum class HarvestResult {
    Ok,        // record filled
    Duplicate, // already in the project: do not store
    Failed,    // the pane never showed a new place, or the run was stopped
    NotOpened, // the result could not be opened
};

// "OK", "DUPLICADA", "FALLO" or the empty text (not opened): the result as the traces and
// reports name it.
QString harvestResultText(HarvestResult result);

class PlaceHarvester
{
public:
    explicit PlaceHarvester(SearchContext& context);

    // resultNumber: 1-based position of the result (1 gets extra settling waits).
    // resultXPath: the clickable result item.
    // alreadyOpen: the place's pane is already shown, no click is made.
    // singleClick: the click loop stops after the first click.
    HarvestResult harvestPlace(int resultNumber, const QString& resultXPath, bool alreadyOpen, bool singleClick,
                               PlaceRecord& record);

    // Forgets the last place (a new run starts), without touching the page.
    void reset();
    const QString& lastName() const { return m_lastName; }
    const QString& lastAddress() const { return m_lastAddress; }

    // The attributes block of the open place (or a hotel's details), cleaned.
    QString description();

private:
    bool openResult(int resultNumber, const QString& resultXPath, bool singleClick);
    void settle(const QString& resultXPath, bool alreadyOpen);
    bool readName(PlaceRecord& record, const QString& prefix);
    bool addressChanged(PlaceRecord& record, const QString& prefix);
    void readMainFields(PlaceRecord& record, const QString& prefix, const QString& resultXPath);
    void readLocation(PlaceRecord& record, const QString& prefix);
    void readContactFields(PlaceRecord& record, const QString& prefix);
    QString readOpeningHours();
    void readIdentity(PlaceRecord& record, const QString& prefix);

    SearchContext& m_context;
    QString m_lastName;
    QString m_lastAddress;
    QString m_lastPlaceId;
};

// The last comma-separated part of an address, trimmed; a leading postal code followed by a
// town name gives the town name; a part made of digits only is returned as it is.
QString provinceFromAddress(const QString& address);
// "(48)" -> "48", "12 reseñas" -> "12".
QString reviewCountFromText(const QString& text);
// The plus code text from its first blank on, trimmed ("8CGR+9X Madrid" -> "Madrid"); empty
// when the text has no blank.
QString localityFromPlusCode(const QString& plusCode);
// The hours label cut before its first "." (empty without one), TABs turned into CR.
QString hoursFromLabel(const QString& label);
// TAB -> four blanks, CR LF and LF -> CR, trimmed, trailing CRs dropped, trimmed again.
QString cleanMultilineText(const QString& text);

} // namespace phv::search
