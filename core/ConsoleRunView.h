#pragma once
// The run view of a batch run: a line per search, page and place on standard output (or the
// given writer), the restart notice, and where the run's time went when it ends. The lines
// are what scripts and the shared-run coordinator read, so their wording stays as it is.

#include "core/RunView.h"

#include <functional>

namespace phv {

class ConsoleRunView final : public RunView
{
public:
    // Writes each line (without its line end); by default to standard output, flushed.
    explicit ConsoleRunView(std::function<void(const QString&)> writeLine = {});

    void searchStarted(const QString& keyword, const QString& placeText) override;
    void pageStarted(int page) override;
    void placeStored(const PlaceRecord& record, int readCount, int storedCount) override;
    void runRestarting() override;
    void searchBlocked(const QString& search, const QString& answer, const QDateTime& nextTry) override;
    void searchSetAside(const QString& search, const QString& address, const QString& title) override;
    void setAsideListed(const QStringList& searches) override;
    void viewSearched(const QString& keyword, const QString& viewId, int listed, int newPlaces, bool saturated,
                      bool split) override;
    void areaSearched(int views, int places, const QStringList& stillSaturated) override;
    void searchCut(const QString& search, int cap) override;
    void runEnded(double prescribedWaitMs, const RunCosts& costs) override;

private:
    std::function<void(const QString&)> m_writeLine;
};

// One line on standard output, flushed at once (a reading process sees it as it comes).
void printLine(const QString& line);

} // namespace phv
