#include "common/RecordJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

// Reading rules for members whose value does not fit the field (files edited by hand or
// written by another version must never stop the program):
//  - integer fields take JSON integers within the field's range (8 or 32 bits, signed),
//    true/false as 1/0 and floating-point numbers with an integral value within range;
//    anything else (text, null, arrays, objects, fractions, numbers out of range) reads 0;
//  - text fields take JSON strings; anything else reads as empty text;
//  - the nested proxy record takes an object; anything else leaves it cleared.
// The parser rejects ill-formed UTF-8 and control bytes, so such a line counts as invalid
// JSON and leaves the record untouched.

namespace phv {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

template <typename Int> Int integerFrom(const Json& value)
{
    constexpr auto low = std::numeric_limits<Int>::min();
    constexpr auto high = std::numeric_limits<Int>::max();
    // The library's is_number_integer() is true for unsigned values as well, so they are excluded
    // here. The parser stores non-negative integers as unsigned, which leaves the negative ones
    // for this branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto number = value.get<Json::number_integer_t>();
        return number >= low && number <= high ? Int(number) : Int(0);
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<Json::number_unsigned_t>();
        // The limit is widened to the unsigned type instead of narrowing the number, so a huge
        // value cannot wrap into range before it is compared.
        return number <= Json::number_unsigned_t(high) ? Int(number) : Int(0);
    }
    if (value.is_boolean())
        return value.get<bool>() ? Int(1) : Int(0);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The range test has to come before the conversion, because converting an out-of-range
        // double to an integer is undefined behaviour. Both limits of the 8 and 32 bit types are
        // exact in a double.
        if (std::isfinite(number) && std::trunc(number) == number && number >= double(low) && number <= double(high))
            return Int(number);
    }
    return Int(0);
}

// Reads members of a parsed object into fields; absent members leave the (cleared) field.
struct Reader
{
    const Json& object;

    const Json* member(const char* name) const
    {
        const auto it = object.find(name);
        // The pointer leads into the parsed object and is valid only as long as that object lives.
        // A member that is present with the value null still gives a pointer, so it reads as 0 or
        // empty text, not as absent.
        return it == object.end() ? nullptr : &*it;
    }
    void operator()(const char* name, int8_t& field) const
    {
        if (const Json* value = member(name))
            field = integerFrom<int8_t>(*value);
    }
    void operator()(const char* name, int32_t& field) const
    {
        if (const Json* value = member(name))
            field = integerFrom<int32_t>(*value);
    }
    void operator()(const char* name, QString& field) const
    {
        // A member of the wrong type empties the field, even when the field held a default before;
        // only an absent member leaves it alone.
        if (const Json* value = member(name))
            field = value->is_string() ? QString::fromStdString(value->get_ref<const std::string&>()) : QString();
    }
    void operator()(const char* name, STRparamUnProxy2& field) const;
};

struct Writer
{
    OrderedJson& object;

    void operator()(const char* name, int8_t field) const { object[name] = int(field); }
    void operator()(const char* name, int32_t field) const { object[name] = field; }
    void operator()(const char* name, const QString& field) const { object[name] = field.toStdString(); }
    void operator()(const char* name, const STRparamUnProxy2& field) const;
};

// Template over the visitor so that the same list serves the nested record inside STRconfig and
// the proxy record on its own.
template <typename Record, typename Visitor> void visitFields(Record& r, Visitor&& v)
{
    v("IP", r.IP);
    v("Puerto", r.Puerto);
    v("User", r.User);
    v("Pass", r.Pass);
    v("tipoProxy", r.tipoProxy);
    v("baneado", r.baneado);
    v("reutilizar", r.reutilizar);
}

// A new settings field needs a line here, or it is silently neither stored nor read, and a start
// value in applyConfigDefaults(). The names are the stored member names, so renaming one makes
// existing files lose that value. The order of the calls is the order of the members in the
// written text; reading goes by name and does not depend on it.
template <typename Visitor> void visitConfig(STRconfig& r, Visitor&& v)
{
    v("usarProxy", r.usarProxy);
    v("proxyUsado", r.proxyUsado);
    v("proxyAutoRotar", r.proxyAutoRotar);
    v("usarIPlocal", r.usarIPlocal);
    v("ipLocal", r.ipLocal);
    v("TituloH1", r.TituloH1);
    v("grabado", r.grabado);
    v("Cancelado", r.Cancelado);
    v("modo", r.modo);
    v("autoUpdate", r.autoUpdate);
    v("idiomaPrograma", r.idiomaPrograma);
    v("CSVhorariosEn1Columna", r.CSVhorariosEn1Columna);
    v("CSVopinionesEn1Fila", r.CSVopinionesEn1Fila);
    v("titulo", r.titulo);
    v("categoria", r.categoria);
    v("rating", r.rating);
    v("horario", r.horario);
    v("descripcion", r.descripcion);
    v("codigoPlus", r.codigoPlus);
    v("direccion", r.direccion);
    v("localidad", r.localidad);
    v("provincia", r.provincia);
    v("LimiteFichasXLocalidad", r.LimiteFichasXLocalidad);
    v("habitantes", r.habitantes);
    v("habitantesMaximo", r.habitantesMaximo);
    v("DeepRip", r.DeepRip);
    v("webSite", r.webSite);
    v("telefono", r.telefono);
    v("email", r.email);
    v("claimed", r.claimed);
    v("coordenadas", r.coordenadas);
    v("loopUbicaciones", r.loopUbicaciones);
    v("forzarPaisEnBusqueda", r.forzarPaisEnBusqueda);
    v("urlFicha", r.urlFicha);
    v("iframe", r.iframe);
    v("imagenMainURL", r.imagenMainURL);
    v("opiniones", r.opiniones);
    v("opinionesSoloPrincipales", r.opinionesSoloPrincipales);
    v("opinionesSoloConComentario", r.opinionesSoloConComentario);
    v("opinionesLimite", r.opinionesLimite);
    v("UrlUsadaID", r.UrlUsadaID);
    v("marqueeNoticias", r.marqueeNoticias);
    v("MarqueeTxt", r.MarqueeTxt);
    v("MarqueeUrl", r.MarqueeUrl);
    v("FiltroWebEmails", r.FiltroWebEmails);
    v("googleUser", r.googleUser);
    v("googlePassword", r.googlePassword);
}

// The same rules hold as for visitConfig(). The stored rutaPROYECTO is a special case:
// datafile::read() overwrites it with the folder the file was found in.
template <typename Visitor> void visitProject(STRProyecto& r, Visitor&& v)
{
    v("idiomaProyecto", r.idiomaProyecto);
    v("keywords", r.keywords);
    v("idKeyword", r.idKeyword);
    v("urlUsadaID", r.urlUsadaID);
    v("paisID", r.paisID);
    v("paisCODIGO", r.paisCODIGO);
    v("comunidadID", r.comunidadID);
    v("provinciaID", r.provinciaID);
    v("localidadID", r.localidadID);
    v("LugaresEnUsoIDX", r.LugaresEnUsoIDX);
    v("nficha", r.nficha);
    v("pagina", r.pagina);
    v("continuar", r.continuar);
    v("yaGrabado", r.yaGrabado);
    v("fichero", r.fichero);
    v("idUnico", r.idUnico);
    v("rutaPROYECTO", r.rutaPROYECTO);
    v("xlsParteNumero", r.xlsParteNumero);
    v("fichasLeidas", r.fichasLeidas);
    v("fichasGrabadas", r.fichasGrabadas);
}

template <typename Visitor> void visitPlace(PlaceRecord& r, Visitor&& v)
{
    v("name", r.name);
    v("category", r.category);
    v("rating", r.rating);
    v("reviewCount", r.reviewCount);
    v("reviewsText", r.reviewsText);
    v("openingHours", r.openingHours);
    v("description", r.description);
    v("plusCode", r.plusCode);
    v("address", r.address);
    v("locality", r.locality);
    v("province", r.province);
    v("website", r.website);
    v("phone", r.phone);
    v("email", r.email);
    v("claimStatus", r.claimStatus);
    v("latitude", r.latitude);
    v("longitude", r.longitude);
    v("placeLink", r.placeLink);
    v("embedCode", r.embedCode);
    v("mainImageUrl", r.mainImageUrl);
    v("rowNumber", r.rowNumber);
    v("harvestWeekday", r.harvestWeekday);
    v("writtenMark", r.writtenMark);
    v("hash", r.hash);
    v("placeId", r.placeId);
    v("businessStatus", r.businessStatus);
}

// Defined after visitFields() because it recurses into it with a second Reader on the inner
// object. Members missing from the inner object leave their fields as they were.
void Reader::operator()(const char* name, STRparamUnProxy2& field) const
{
    const Json* value = member(name);
    if (value && value->is_object())
        visitFields(field, Reader{*value});
}

void Writer::operator()(const char* name, const STRparamUnProxy2& field) const
{
    OrderedJson nested = OrderedJson::object();
    // The cast only satisfies the shared list, which also serves Reader and so passes fields that
    // can be changed; Writer just reads them.
    visitFields(const_cast<STRparamUnProxy2&>(field), Writer{nested});
    object[name] = std::move(nested);
}

template <typename Record, typename Visit> QString serialise(const Record& record, Visit visit, bool* ok)
{
    try {
        OrderedJson object = OrderedJson::object();
        visit(const_cast<Record&>(record), Writer{object});
        // Indent -1 gives a single line, and line breaks inside texts are escaped, which the
        // line-based project data file relies on. Characters beyond ASCII stay as UTF-8, and
        // ill-formed UTF-8 is replaced instead of throwing.
        const std::string text = object.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
        if (ok)
            *ok = true;
        return QString::fromStdString(text);
    } catch (const std::exception&) {
        if (ok)
            *ok = false;
        return QString();
    }
}

// `start` is what a member the object lacks keeps.
template <typename Record, typename Visit>
bool deserialise(const QByteArray& utf8, Record& record, Visit visit, Record start = Record{})
{
    // With exceptions turned off, bad input comes back as a discarded value. Empty text and "[]"
    // both end in false, while "{}" is valid and resets the record to the starting values.
    const Json parsed = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return false;
    visit(start, Reader{parsed});
    // This is the only place where the caller's record is written, and nothing after it can fail.
    record = std::move(start);
    return true;
}

void visitProxyRecord(STRparamUnProxy2& r, const Writer& w)
{
    visitFields(r, w);
}
void visitProxyRecord(STRparamUnProxy2& r, const Reader& rd)
{
    visitFields(r, rd);
}

} // namespace

QString recordToJson(const STRconfig& record, bool* ok)
{
    return serialise(
        record, [](STRconfig& r, const Writer& w) { visitConfig(r, w); }, ok);
}

QString recordToJson(const STRProyecto& record, bool* ok)
{
    return serialise(
        record, [](STRProyecto& r, const Writer& w) { visitProject(r, w); }, ok);
}

QString recordToJson(const STRparamUnProxy2& record, bool* ok)
{
    return serialise(
        record, [](STRparamUnProxy2& r, const Writer& w) { visitProxyRecord(r, w); }, ok);
}

QString recordToJson(const PlaceRecord& record, bool* ok)
{
    return serialise(
        record, [](PlaceRecord& r, const Writer& w) { visitPlace(r, w); }, ok);
}

bool recordFromJson(const QString& json, PlaceRecord& record)
{
    return deserialise(json.toUtf8(), record, [](PlaceRecord& r, const Reader& rd) { visitPlace(r, rd); });
}

bool recordFromJson(const QByteArray& utf8Json, STRconfig& record)
{
    return deserialise(utf8Json, record, [](STRconfig& r, const Reader& rd) { visitConfig(r, rd); });
}

bool recordFromJson(const QByteArray& utf8Json, STRProyecto& record)
{
    return deserialise(utf8Json, record, [](STRProyecto& r, const Reader& rd) { visitProject(r, rd); });
}

bool settingsFromJson(const QString& json, STRconfig& record)
{
    // Only absent members get a default: without "modo" the field becomes 1, but "modo":"x" is
    // present with the wrong type and reads 0.
    STRconfig defaults{};
    applyConfigDefaults(defaults);
    return deserialise(
        json.toUtf8(), record, [](STRconfig& r, const Reader& rd) { visitConfig(r, rd); }, std::move(defaults));
}

bool recordFromJson(const QString& json, STRconfig& record)
{
    return recordFromJson(json.toUtf8(), record);
}

bool recordFromJson(const QString& json, STRProyecto& record)
{
    return recordFromJson(json.toUtf8(), record);
}

bool recordFromJson(const QString& json, STRparamUnProxy2& record)
{
    return deserialise(json.toUtf8(), record, [](STRparamUnProxy2& r, const Reader& rd) { visitProxyRecord(r, rd); });
}

// Each field is assigned, so earlier contents are lost, including proxy and login texts. The
// result differs from a plain STRconfig{}, where numbers are 0 and texts empty: modo is 1 here,
// for example, and habitantesMaximo is 99999999.
void applyConfigDefaults(STRconfig& c)
{
    c.usarProxy = 0;
    c.proxyUsado = STRparamUnProxy2{};
    c.proxyAutoRotar = 0;
    c.usarIPlocal = 0;
    c.ipLocal.clear();
    c.TituloH1 = 0;
    c.grabado = 0;
    c.Cancelado = 0;
    c.modo = 1;
    c.autoUpdate = 0;
    c.idiomaPrograma = QStringLiteral("english");
    c.CSVhorariosEn1Columna = 1;
    c.CSVopinionesEn1Fila = 0;
    c.titulo = 1;
    c.categoria = 1;
    c.rating = 1;
    c.horario = 1;
    c.descripcion = 0;
    c.codigoPlus = 1;
    c.direccion = 1;
    c.localidad = 1;
    c.provincia = 1;
    c.LimiteFichasXLocalidad = 0;
    c.habitantes = 0;
    c.habitantesMaximo = 99999999;
    c.DeepRip = 0;
    c.webSite = 1;
    c.telefono = 1;
    c.email = 0;
    c.claimed = 0;
    c.coordenadas = 1;
    c.loopUbicaciones = 0;
    c.forzarPaisEnBusqueda = 0;
    c.urlFicha = 1;
    c.iframe = 1;
    c.imagenMainURL = 1;
    c.opiniones = 0;
    c.opinionesSoloPrincipales = 1;
    c.opinionesSoloConComentario = 1;
    c.opinionesLimite = 0;
    c.UrlUsadaID = 0;
    c.marqueeNoticias = 1;
    c.MarqueeTxt.clear();
    c.MarqueeUrl.clear();
    c.FiltroWebEmails = 1;
    c.googleUser.clear();
    c.googlePassword.clear();
}

// The chosen place (paisID, comunidadID, provinciaID, localidadID), LugaresEnUsoIDX, urlUsadaID,
// the language and the project folder are kept.
void resetRunPosition(STRProyecto& p)
{
    p.keywords.clear();
    p.idKeyword = 0;
    p.nficha = 0;
    p.pagina = 0;
    p.continuar = 0;
    p.yaGrabado = 0;
    // Part numbers start at 1, matching "tmp_0001.xlsx"; the 0 of a fresh STRProyecto would name
    // "tmp_0000.xlsx".
    p.xlsParteNumero = 1;
    p.fichasLeidas = 0;
    p.fichasGrabadas = 0;
}

} // namespace phv
