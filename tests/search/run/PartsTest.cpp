// More than 500 stored places: the 501st starts the project's second workbook part and the
// row counter starts again at 0.
#include "RunData.h"

#include <gtest/gtest.h>

using namespace phv::runtest;
using nlohmann::json;

TEST(Parts, TheFiveHundredAndFirstPlaceStartsTheSecondPart)
{
    const json data = {{"switches", {{"pageSize", 20}, {"settleMs", 0}, {"loadMs", 0}, {"batch", 0}}},
                       {"places", json::array()},
                       {"searches", json::array()}};
    STRconfig config = fullOptions();
    config.loopUbicaciones = 0;
    config.opiniones = 0;
    // The fewest fields: this test is about the parts, not the readers.
    config.descripcion = config.codigoPlus = config.webSite = config.telefono = config.claimed = 0;
    config.urlFicha = config.iframe = config.horario = config.imagenMainURL = 0;
    RunHome home(data, config, {QStringLiteral("restaurante")}, json::object(), 505);
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false, 1500000, 0.002);
    ASSERT_EQ(result.exitCode, 0) << result.lines.mid(result.lines.size() - 20).join('\n').toStdString()
                                  << result.errors.toStdString();
    int parts = 0;
    std::vector<std::vector<int>> rows;
    const auto records = readProject(result.projectFolder(), &parts, &rows);
    ASSERT_EQ(parts, 2);
    EXPECT_EQ(records.size(), 505u);
    ASSERT_EQ(rows[0].size(), 500u);
    ASSERT_EQ(rows[1].size(), 5u);
    for (int row = 0; row < 500; ++row)
        EXPECT_EQ(rows[0][size_t(row)], row);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rows[1][size_t(row)], row);
    for (const auto& [name, count] : countByName(records))
        EXPECT_EQ(count, 1) << name.toStdString();
}
