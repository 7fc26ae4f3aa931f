#pragma once
// What the element operations need from the browser: run a script, read the page HTML and
// wait for a page load. BrowserSession offers it over the embedded browser; tests may offer
// their own.

#include <QString>

namespace phv::browser {

// The longest script answer and page HTML the program reads, in characters.
constexpr int ScriptResultCapacity = 65535;
constexpr int PageHtmlCapacity = 4096000;

class PageDriver
{
public:
    virtual ~PageDriver() = default;
    // Runs the script in the page's global context; the value of its last expression as
    // text (untrimmed). Empty when no browser exists or the script got no answer.
    virtual QString executeScript(const QString& script) = 0;
    // The page's current HTML, at most `capacity` characters. Empty when no browser exists.
    virtual QString pageHtml(int capacity) = 0;
    // Returns when the page is idle or limitMs (not scaled) have passed. A driver without
    // page loads returns at once.
    virtual void waitForPageLoad(int /*limitMs*/) {}
};

} // namespace phv::browser
