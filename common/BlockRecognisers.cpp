/*
 * Turns the configured signs of a block into one ordered table and tests a page against it. The
 * order decides both the kind reported, as the first match wins, and the cost: status and address
 * are at hand, while elements and text have to be asked of the page through its callbacks.
 */
#include "common/BlockRecognisers.h"

#include "common/Endpoints.h"

#include <QUrl>

namespace phv::block {

QVector<BlockRecogniser> blockRecognisers(const Endpoints& endpoints)
{
    using Test = BlockRecogniser::Test;
    QVector<BlockRecogniser> table{{Test::HttpStatus, QStringLiteral("429"), BlockKind::Http429}};
    for (const QString& path : endpoints.blockPaths)
        table.append({Test::AddressPath, path, BlockKind::RobotCheckRedirect});
    for (const QString& xpath : endpoints.blockXPaths)
        table.append({Test::Element, xpath, BlockKind::RobotCheckPage});
    for (const QString& text : endpoints.blockTexts)
        table.append({Test::Text, text, BlockKind::RobotCheckPage});
    return table;
}

std::optional<BlockKind> recogniseBlock(const QVector<BlockRecogniser>& table, const PageAnswer& page)
{
    const QString path = QUrl(page.address).path();
    // Fetched at the first text recogniser and kept for the rest, so the page is asked at most
    // once, and not at all when an earlier entry matches.
    std::optional<QString> text;
    for (const BlockRecogniser& recogniser : table) {
        bool matches = false;
        switch (recogniser.test) {
        case BlockRecogniser::Test::HttpStatus:
            // A status of 0 means none is known and matches nothing.
            matches = page.httpStatus != 0 && QString::number(page.httpStatus) == recogniser.value;
            break;
        case BlockRecogniser::Test::AddressPath:
            // An empty value would be contained in every path and report a block on each page,
            // hence the check here and for texts.
            matches = !recogniser.value.isEmpty() && path.contains(recogniser.value, Qt::CaseInsensitive);
            break;
        case BlockRecogniser::Test::Element:
            matches = page.hasElement && page.hasElement(recogniser.value);
            break;
        case BlockRecogniser::Test::Text:
            if (!text)
                text = page.shownText ? page.shownText() : QString();
            matches = !recogniser.value.isEmpty() && text->contains(recogniser.value, Qt::CaseInsensitive);
            break;
        }
        if (matches)
            return recogniser.kind;
    }
    return std::nullopt;
}

} // namespace phv::block
