#pragma once
// What the page scripts need from the browser: run a script and read the page HTML.
// BrowserSession offers it over the embedded browser; tests may offer their own.

#include <QString>

namespace phv::browser {

class PageDriver
{
public:
    virtual ~PageDriver() = default;
    // Runs the script in the page's global context; the value of its last expression as
    // text (untrimmed). Empty when no browser exists.
    virtual QString executeScript(const QString& script) = 0;
    // The page's current HTML, at most `capacity` characters. Empty when no browser exists.
    virtual QString pageHtml(int capacity) = 0;
};

} // namespace phv::browser
