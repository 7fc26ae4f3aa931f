#pragma once
// How the map site's block answer is recognised: one table of recognisers, asked by the search
// for the page its browser opened (search/BlockCheck.h) and by the proxy check for the answer
// its HTTP client got (proxy/ProxyCheck.h), so both see a block alike. An HTTP 429 status of
// the main document is built in; the paths of the robot check, the elements and the texts of a
// robot-check page come from endpoints.json (blockPaths, blockXPaths, blockTexts), so a changed
// provider page needs no new program.

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

struct Endpoints;

namespace phv::block {

// What the site answered instead of results.
enum class BlockKind { Http429, RobotCheckRedirect, RobotCheckPage };

struct BlockRecogniser
{
    enum class Test {
        HttpStatus,  // the main document's status equals value
        AddressPath, // the page's address path contains value ("/sorry/")
        Element,     // the XPath value finds an element
        Text         // the page's shown text contains value (case folded)
    };
    Test test;
    QString value;
    BlockKind kind;
};

// The table, in the order it is tried: status, paths, elements, texts.
QVector<BlockRecogniser> blockRecognisers(const Endpoints& endpoints);

// What is known of the page that was opened. The element test and the text are asked only
// when a recogniser needs them; without an element test no element is found.
struct PageAnswer
{
    int httpStatus = 0;
    QString address;
    std::function<bool(const QString& xpath)> hasElement;
    std::function<QString()> shownText;
};

// The first recogniser the page answers, if any.
std::optional<BlockKind> recogniseBlock(const QVector<BlockRecogniser>& table, const PageAnswer& page);

} // namespace phv::block
