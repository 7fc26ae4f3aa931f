#pragma once
// How the map site's block answer is recognised: one table of recognisers beside the other
// locators (RunLocators.h). An HTTP 429 status of the main document is built in; the paths of
// the robot check, the elements and the texts of a robot-check page come from endpoints.json
// (blockPaths, blockXPaths, blockTexts), so a changed provider page needs no new program.

#include "search/BlockPolicy.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

struct Endpoints;

namespace phv::search {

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

// What is known of the page the search opened. The element test and the text are asked only
// when a recogniser needs them.
struct PageAnswer
{
    int httpStatus = 0;
    QString address;
    std::function<bool(const QString& xpath)> hasElement;
    std::function<QString()> shownText;
};

// The first recogniser the page answers, if any.
std::optional<BlockKind> recogniseBlock(const QVector<BlockRecogniser>& table, const PageAnswer& page);

} // namespace phv::search
