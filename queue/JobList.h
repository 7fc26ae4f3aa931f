#pragma once
// A run split into jobs: one per search of the run's keyword x locality loop, in the order a
// single-browser run makes them. Each job carries what a worker needs to make that one search.

#include "core/LocationChoices.h"

#include <QString>
#include <QVector>

namespace phv::queue {

struct JobSpec
{
    int keywordIndex = 0;  // line of the keyword box (idKeyword)
    QString keywordLine;   // that line as typed; the worker makes it a search keyword
    int localityIndex = 0; // entry of the locality list (LugaresEnUsoIDX)
    QString locality;      // the entry, as localityEntryText() writes it
    // A search over map views (queue/ViewJobs.h): the view searched, or the area whose start
    // views are planned; empty for a keyword x locality search.
    QString view = {};

    bool operator==(const JobSpec& other) const
    {
        return keywordIndex == other.keywordIndex && keywordLine == other.keywordLine &&
               localityIndex == other.localityIndex && locality == other.locality && view == other.view;
    }
};

// The jobs of a run. keywordText: the keyword box (one keyword a line); localities: the list that
// LocationChoices::buildLocalityList gives (empty when the locality loop is off); aloneProvince:
// message 26 ("-ListaVacia-"), the province of the one entry that searches a keyword alone.
// Blank lines make no job; a keyword that is itself an address is searched once.
QVector<JobSpec> buildJobList(const QString& keywordText, const QVector<LocalityEntry>& localities,
                              const QString& aloneProvince);

// How a job is named to the user: "tapas -> Sevilla" (the locality, else the province); the
// keyword alone when the entry names no place or is the loop-off entry (province aloneProvince).
QString jobTitle(const JobSpec& job, const QString& aloneProvince = {});

// The stored job is the given one: equal, or the same entry kept without its coordinates.
bool sameJob(const JobSpec& stored, const JobSpec& given);

// A locality entry as one text (compact JSON) and back; false for a text that is no entry.
QString localityEntryText(const LocalityEntry& entry);
bool localityEntryFromText(const QString& text, LocalityEntry* entry);

} // namespace phv::queue
