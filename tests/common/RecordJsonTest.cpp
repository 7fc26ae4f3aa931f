/*
 * Checks how the config and project records are turned into JSON and read back. Reading has two
 * outcomes: text that is no valid JSON object is refused and the record stays untouched, while a
 * valid object clears the record first and then fills the members that fit. The tests therefore
 * start from records filled with values other than zero, so that cleared, kept and loaded fields
 * can be told apart. The last test covers the defaults and the reset that prepare those records.
 */
#include "common/RecordJson.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Defaults go in first and are then overwritten, so that awkward values stand: both ends of the
// 32-bit range, a negative small flag, quotes, a backslash, control characters and an emoji of
// four UTF-8 bytes. webSite is set to 0 because its default is 1; a reader that put defaults back
// would be caught.
STRconfig filledConfig()
{
    STRconfig c;
    phv::applyConfigDefaults(c);
    c.usarProxy = 1;
    c.proxyUsado.IP = "10.0.0.1";
    c.proxyUsado.Puerto = "8080";
    c.proxyUsado.User = "u";
    c.proxyUsado.Pass = "p\"q";
    c.proxyUsado.tipoProxy = "http";
    c.proxyUsado.baneado = 1;
    c.proxyUsado.reutilizar = -1;
    c.ipLocal = "192.168.1.5";
    c.Cancelado = 1;
    c.modo = 2;
    c.idiomaPrograma = QString::fromUtf8("Español ñ \xF0\x9F\x98\x80");
    c.LimiteFichasXLocalidad = 20000;
    // The lowest value is written as a subtraction because 2147483648 does not fit an int, so it
    // cannot simply be negated as one.
    c.habitantes = -2147483647 - 1;
    c.habitantesMaximo = 2147483647;
    c.opinionesLimite = 25;
    c.UrlUsadaID = 7;
    c.MarqueeTxt = "line1\rline2\ttab \\ back";
    c.MarqueeUrl = "https://example.invalid/n?a=1&b=2";
    c.googleUser = "user";
    c.webSite = 0;
    return c;
}

// Sets all 20 members that the JSON is expected to have. The ids and positions run from 3 to 11
// without repeats, so a value read into the wrong one of these fields shows up.
STRProyecto filledProject()
{
    STRProyecto p;
    p.idiomaProyecto = "Spanish";
    p.keywords = QString::fromUtf8("bares\rcafeterías");
    p.idKeyword = 3;
    p.urlUsadaID = 4;
    p.paisID = 5;
    p.paisCODIGO = "ES";
    p.comunidadID = 6;
    p.provinciaID = 7;
    p.localidadID = 8;
    p.LugaresEnUsoIDX = 9;
    p.nficha = 10;
    p.pagina = 11;
    p.continuar = 1;
    p.yaGrabado = 1;
    p.fichero = "/x/tmp_0002.xlsx";
    p.idUnico = "20261213220509";
    p.rutaPROYECTO = "/x/TempPRJ/20261213220509/";
    p.xlsParteNumero = 2;
    p.fichasLeidas = 1234;
    p.fichasGrabadas = 1000;
    return p;
}

TEST(RecordJson, RoundTripKeepsEveryFieldAndWritesCompactJsonWithExactNames)
{
    const STRconfig config = filledConfig();
    const QString configJson = phv::recordToJson(config);
    // Parsing and dumping again yields the shortest form, so equal text proves there are no
    // blanks. ordered_json is needed because the plain json type sorts members by name and would
    // change the order.
    EXPECT_EQ(nlohmann::ordered_json::parse(configJson.toStdString()).dump(), configJson.toStdString())
        << "compact: no blanks or line breaks between tokens";
    const auto parsed = nlohmann::json::parse(configJson.toStdString());
    // A field added to STRconfig changes this count. It also catches a name used twice, since the
    // parser keeps one member for a repeated name.
    EXPECT_EQ(parsed.size(), 47u) << "one member per STRconfig field";
    EXPECT_EQ(parsed["proxyUsado"].size(), 7u);
    EXPECT_EQ(parsed["habitantesMaximo"], 2147483647);
    EXPECT_EQ(parsed["proxyUsado"]["reutilizar"], -1);
    EXPECT_EQ(parsed["MarqueeTxt"], "line1\rline2\ttab \\ back");
    // Zero is written out, not left away.
    EXPECT_TRUE(configJson.contains("\"webSite\":0"));

    STRconfig back;
    ASSERT_TRUE(phv::recordFromJson(configJson, back));
    EXPECT_EQ(phv::recordToJson(back), configJson);
    EXPECT_EQ(back.idiomaPrograma, config.idiomaPrograma);
    EXPECT_EQ(back.habitantes, config.habitantes);

    const STRProyecto project = filledProject();
    const QString projectJson = phv::recordToJson(project);
    EXPECT_EQ(nlohmann::json::parse(projectJson.toStdString()).size(), 20u);
    STRProyecto projectBack;
    ASSERT_TRUE(phv::recordFromJson(projectJson, projectBack));
    EXPECT_EQ(phv::recordToJson(projectBack), projectJson);
    EXPECT_EQ(projectBack.keywords, project.keywords);
}

// An absent member must not keep its old value, or a record read over a used one would mix two
// projects. Unknown members, nested ones included, are skipped so that files with extra members
// still load.
TEST(RecordJson, ValidObjectClearsTheRecordFirstAndIgnoresUnknownMembers)
{
    STRconfig config = filledConfig();
    ASSERT_TRUE(phv::recordFromJson(QString("{}"), config));
    EXPECT_EQ(phv::recordToJson(config), phv::recordToJson(STRconfig{})) << "every field 0 or empty";

    STRProyecto project = filledProject();
    ASSERT_TRUE(
        phv::recordFromJson(QString(R"({"pagina":4,"futureMember":{"a":[1,2,{"b":null}]},"idUnico":"p"})"), project));
    EXPECT_EQ(project.pagina, 4);
    EXPECT_EQ(project.idUnico, "p");
    EXPECT_EQ(project.nficha, 0) << "absent member reads 0, not its old value";
    EXPECT_TRUE(project.rutaPROYECTO.isEmpty());
}

// The cases mix broken text with valid JSON that is not an object, such as 5 or null. Both must be
// refused before the record is cleared, which is why its JSON is taken before the call and
// compared afterwards.
TEST(RecordJson, InvalidJsonLeavesTheRecordUntouched)
{
    const QByteArray cases[] = {
        "",
        "   ",
        "not json",
        "{",
        "{\"modo\":2",
        "{\"modo\":2}}",
        "[1,2]",
        "5",
        "\"text\"",
        "null",
        "{\"ipLocal\":\"\xFF\xFE\"}",             // ill-formed UTF-8
        QByteArray("{\"ipLocal\":\"a\0b\"}", 17), // raw NUL byte
        QByteArray("\x00\x01\x02\x03\xFF", 5),    // binary
        "{\"a\":" + QByteArray(5000, '[') + "}",  // unbalanced deep nesting
        "\xEF\xBB\xBF{\"modo\":2}garbage",
    };
    for (const QByteArray& input : cases) {
        STRconfig config = filledConfig();
        const QString before = phv::recordToJson(config);
        // The input is printed as hex because several cases hold NUL or other unprintable bytes.
        EXPECT_FALSE(phv::recordFromJson(input, config)) << input.toHex().left(60).constData();
        EXPECT_EQ(phv::recordToJson(config), before);
    }
}

// A member that does not fit reads as 0 or empty and does not spoil the rest. The record starts
// with limit 20000 and an address, so a zero or an empty text in the result was put there by the
// read.
TEST(RecordJson, WrongTypedOrOutOfRangeMembersReadAsZeroOrEmpty)
{
    struct Case
    {
        const char* json;
        int modo;            // 8-bit field
        qint64 limite;       // LimiteFichasXLocalidad, 32-bit field
        const char* ipLocal; // text field
    };
    // Range checks must come before narrowing: cut to 8 bits, 128 would become -128 and 300 would
    // become 44. A number counts by its value, so 1.0 and 1e3 are accepted while 1.5 is not, and
    // true reads as 1. Digits inside quotes are text and give 0.
    const Case cases[] = {
        {R"({"modo":2,"LimiteFichasXLocalidad":500,"ipLocal":"1.2.3.4"})", 2, 500, "1.2.3.4"},
        {R"({"modo":"2","LimiteFichasXLocalidad":"500","ipLocal":5})", 0, 0, ""},
        {R"({"modo":127,"LimiteFichasXLocalidad":2147483647})", 127, 2147483647, ""},
        {R"({"modo":-128,"LimiteFichasXLocalidad":-2147483648})", -128, -2147483648LL, ""},
        {R"({"modo":128,"LimiteFichasXLocalidad":2147483648})", 0, 0, ""},
        {R"({"modo":-129,"LimiteFichasXLocalidad":-2147483649})", 0, 0, ""},
        {R"({"modo":300,"LimiteFichasXLocalidad":18446744073709551615})", 0, 0, ""},
        {R"({"modo":-9223372036854775808,"LimiteFichasXLocalidad":99999999999999999999999})", 0, 0, ""},
        {R"({"modo":1.0,"LimiteFichasXLocalidad":1e3})", 1, 1000, ""},
        {R"({"modo":1.5,"LimiteFichasXLocalidad":1e400})", 0, 0, ""},
        {R"({"modo":true,"LimiteFichasXLocalidad":false})", 1, 0, ""},
        {R"({"modo":null,"LimiteFichasXLocalidad":[1],"ipLocal":{"a":"b"}})", 0, 0, ""},
        {R"({"modo":{},"LimiteFichasXLocalidad":{"x":1},"ipLocal":["x"]})", 0, 0, ""},
        {R"({"ipLocal":"\u00e9\ud83d\ude00"})", 0, 0, "é\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        STRconfig config = filledConfig();
        if (!phv::recordFromJson(QByteArray(c.json), config)) {
            // Only a number too large for any JSON reader may be refused; the record then stays.
            EXPECT_TRUE(QByteArray(c.json).contains("e400")) << c.json;
            // A refused input leaves the filled record, so the expected values of this case do not
            // apply.
            continue;
        }
        EXPECT_EQ(config.modo, c.modo) << c.json;
        EXPECT_EQ(config.LimiteFichasXLocalidad, c.limite) << c.json;
        EXPECT_EQ(config.ipLocal, QString::fromUtf8(c.ipLocal)) << c.json;
    }
}

// The nested record follows the same rules as the outer one. Puerto is a text field, so the number
// 80 leaves it empty instead of becoming "80", and the old "8080" is gone as well.
TEST(RecordJson, NestedProxyRecordAndDeepGarbageAreReadSafely)
{
    STRconfig config = filledConfig();
    ASSERT_TRUE(phv::recordFromJson(QString(R"({"proxyUsado":{"IP":"1.2.3.4","baneado":1,"Puerto":80}})"), config));
    EXPECT_EQ(config.proxyUsado.IP, "1.2.3.4");
    EXPECT_EQ(config.proxyUsado.baneado, 1);
    EXPECT_TRUE(config.proxyUsado.Puerto.isEmpty());

    config = filledConfig();
    ASSERT_TRUE(phv::recordFromJson(QString(R"({"proxyUsado":"10.0.0.1"})"), config));
    EXPECT_TRUE(config.proxyUsado.IP.isEmpty()) << "a nested record of the wrong type stays cleared";

    // Deeply nested garbage in an unknown member is valid JSON: parsed, ignored, no crash.
    const QByteArray deep = "{\"junk\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + ",\"modo\":2}";
    config = filledConfig();
    // With 100000 levels, a parser or clean-up that calls itself once per level could run out of
    // stack. modo comes after the junk and is cleared before reading, so its 2 shows that parsing
    // got past it.
    ASSERT_TRUE(phv::recordFromJson(deep, config));
    EXPECT_EQ(config.modo, 2);
}

TEST(RecordJson, DefaultsAndRunPositionReset)
{
    STRconfig config;
    // These two are set beforehand to show that applying the defaults also clears fields whose
    // default is 0.
    config.Cancelado = 1;
    config.habitantes = 500;
    phv::applyConfigDefaults(config);
    EXPECT_EQ(config.modo, 1);
    EXPECT_EQ(config.idiomaPrograma, "english");
    EXPECT_EQ(config.habitantesMaximo, 99999999);
    EXPECT_EQ(config.habitantes, 0);
    EXPECT_EQ(config.Cancelado, 0);
    EXPECT_EQ(config.webSite, 1);
    EXPECT_EQ(config.descripcion, 0);
    EXPECT_EQ(config.opinionesSoloPrincipales, 1);
    EXPECT_EQ(config.CSVhorariosEn1Columna, 1);
    EXPECT_EQ(config.FiltroWebEmails, 1);
    EXPECT_EQ(config.marqueeNoticias, 1);
    EXPECT_EQ(config.email, 0);
    // The flags the table defaults to 1.
    for (int8_t flag : {config.titulo, config.categoria, config.rating, config.horario, config.codigoPlus,
                        config.direccion, config.localidad, config.provincia, config.telefono, config.coordenadas,
                        config.urlFicha, config.iframe, config.imagenMainURL, config.opinionesSoloConComentario})
        EXPECT_EQ(flag, 1);

    // The reset starts with a full project to separate what belongs to the run position from what
    // must survive. The part number returns to 1, not 0, while the folder and LugaresEnUsoIDX keep
    // their values.
    STRProyecto project = filledProject();
    phv::resetRunPosition(project);
    EXPECT_TRUE(project.keywords.isEmpty());
    EXPECT_EQ(project.idKeyword, 0);
    EXPECT_EQ(project.nficha, 0);
    EXPECT_EQ(project.pagina, 0);
    EXPECT_EQ(project.continuar, 0);
    EXPECT_EQ(project.yaGrabado, 0);
    EXPECT_EQ(project.xlsParteNumero, 1);
    EXPECT_EQ(project.fichasLeidas, 0);
    EXPECT_EQ(project.fichasGrabadas, 0);
    EXPECT_EQ(project.rutaPROYECTO, "/x/TempPRJ/20261213220509/") << "not part of the run position";
    EXPECT_EQ(project.LugaresEnUsoIDX, 9);
}

} // namespace
