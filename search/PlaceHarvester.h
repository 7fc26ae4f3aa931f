#pragma once
// Harvesting one place of the result list: opening its detail pane, waiting until the pane
// is really the new place's, reading its fields into the record and rejecting places whose
// duplicate key the project already holds.

#include <QString>

struct PlaceRecord;

namespace phv::search {

class SearchContext;

// Result texts of harvestPlace().
inline const QString HarvestOk = QStringLiteral("OK");
inline const QString HarvestDuplicate = QStringLiteral("DUPLICADA");
inline const QString HarvestFailed = QStringLiteral("FALLO");
// The result XPath that clears the harvester's memory of the last place.
inline const QString HarvestReset = QStringLiteral("reset");

class PlaceHarvester
{
public:
    explicit PlaceHarvester(SearchContext& context);

    // resultNumber: 1-based position of the result (1 gets extra settling waits).
    // resultXPath: the clickable result item; "reset" clears the memory of the last place
    // and returns the empty text without touching the page.
    // alreadyOpen: the place's pane is already shown, no click is made.
    // singleClick: the click loop stops after the first click.
    // Returns "OK" (record filled), "DUPLICADA" (already in the project: do not store),
    // "FALLO" (the pane never showed a new place, or the run was stopped) or the empty text
    // (the result could not be opened).
    QString harvestPlace(int resultNumber, const QString& resultXPath, bool alreadyOpen, bool singleClick,
                         PlaceRecord& record);

    void reset();
    const QString& lastName() const { return m_lastName; }
    const QString& lastAddress() const { return m_lastAddress; }

    // The attributes block of the open place (or a hotel's details), cleaned.
    QString description();

private:
    bool openResult(int resultNumber, const QString& resultXPath, bool singleClick);
    void settle(const QString& resultXPath, bool alreadyOpen);
    QString readName(PlaceRecord& record, const QString& prefix);
    bool addressChanged(PlaceRecord& record, const QString& prefix);
    void readMainFields(PlaceRecord& record, const QString& prefix, const QString& resultXPath);
    void readLocation(PlaceRecord& record, const QString& prefix);
    void readContactFields(PlaceRecord& record, const QString& prefix);
    QString readOpeningHours();

    SearchContext& m_context;
    QString m_lastName;
    QString m_lastAddress;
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
