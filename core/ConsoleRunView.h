#pragma once
// The run view of a batch run: a line per search, page and place on standard output (or the
// given writer), the restart notice, and where the run's time went when it ends. The lines
// are what scripts and the shared-run coordinator read, so their wording stays as it is.

#include "common/LanguageTable.h"
#include "core/RunView.h"

#include <functional>

namespace phv {

class ConsoleRunView final : public RunView
{
public:
    // Writes each line (without its line end); by default to standard output, flushed. The
    // run's figures at its end (waits:, costs:) go to writeFigure when one is given.
    explicit ConsoleRunView(std::function<void(const QString&)> writeLine = {},
                            std::function<void(const QString&)> writeFigure = {});

    void searchStarted(const QString& keyword, const QString& placeText) override;
    void pageStarted(int page) override;
    // A line after each search made ("search 3 of 12, about 25 min left"), none at the start.
    void progressChanged(const RunProgress& progress) override;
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
    // The batch program words the end itself, after the run's last steps: no box.
    void showRunEnd(UserDialogs&, const LanguageTable&, const QString&) override {}

private:
    std::function<void(const QString&)> m_writeLine;
    std::function<void(const QString&)> m_writeFigure;
    LanguageTable m_texts; // the built-in English, like every other line of the batch run
};

// One line on standard output, flushed at once (a reading process sees it as it comes).
void printLine(const QString& line);

} // namespace phv
