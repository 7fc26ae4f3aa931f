/*
 * Finds the sheets and shared strings of an XLSX archive through its relationship parts, then
 * turns one sheet's XML into rows. The small parts are read whole and parsed in one call, while a
 * sheet is fed to expat in reads of up to 64 KB whose callbacks build a cell, then a row. The
 * package must be open before a sheet parser starts and must outlive it, because the parser reads
 * the package's archive and shared strings through a reference.
 */
#include "project/workbook/XlsxPackage.h"

#include "project/workbook/WorkbookInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace phv::workbook::detail {

namespace {

// Drops a namespace prefix, so "x:row" and "row" compare equal. The result points into the
// argument and lives only as long as it does.
const char* localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Expat passes names and values alternately in one array that ends with a null, hence the step of
// two. Prefixes are ignored, so "r:id" is found as "id". The returned pointer is expat's and must
// be copied if it is needed after the callback.
const char* attribute(const char** attributes, const char* wanted)
{
    for (int i = 0; attributes[i]; i += 2) {
        if (std::strcmp(localName(attributes[i]), wanted) == 0)
            return attributes[i + 1];
    }
    return nullptr;
}

// A small document parsed in one go with plain callbacks.
struct SimpleXml
{
    // Any of the three callbacks may stay unset. Element names reach them without prefix, but
    // attribute names do not, so look those up with attribute().
    std::function<void(const char*, const char**)> onStart;
    std::function<void(const char*)> onEnd;
    std::function<void(const char*, int)> onText;

    // A null `error` suits callers that tolerate a damaged part; `what` serves only to name the
    // part in the message.
    bool parse(const std::string& data, QString* error, const QString& what)
    {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        // Expat takes plain C function pointers, so the lambdas capture nothing and get this
        // object back through the user data.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(
            parser,
            [](void* self, const XML_Char* name, const XML_Char** attributes) {
                auto* me = static_cast<SimpleXml*>(self);
                if (me->onStart)
                    me->onStart(localName(name), attributes);
            },
            [](void* self, const XML_Char* name) {
                auto* me = static_cast<SimpleXml*>(self);
                if (me->onEnd)
                    me->onEnd(localName(name));
            });
        XML_SetCharacterDataHandler(parser, [](void* self, const XML_Char* text, int length) {
            auto* me = static_cast<SimpleXml*>(self);
            if (me->onText)
                me->onText(text, length);
        });
        // The final 1 declares this buffer to be the whole document, so an element left open at
        // its end counts as an error.
        const bool ok = XML_Parse(parser, data.data(), int(data.size()), 1) == XML_STATUS_OK;
        if (!ok && error) {
            *error = QStringLiteral("damaged workbook: %1 is not valid XML (%2, line %3)")
                         .arg(what, QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                         .arg(XML_GetCurrentLineNumber(parser));
        }
        // Freed only now because the message above still asks the parser for its error code and
        // line.
        XML_ParserFree(parser);
        return ok;
    }
};

// Resolves a relationship target against the folder of the part that owns it.
std::string resolveTarget(const std::string& baseFolder, const std::string& target)
{
    // A leading slash means the path starts at the archive root, so the base folder is left out.
    // For example, base "xl/" with "../docs/a.xml" becomes the pieces "xl", "..", "docs", "a.xml"
    // and ends as "docs/a.xml".
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseFolder + target;
    std::vector<std::string> parts;
    size_t start = 0;
    // With `<=` an empty path or a trailing slash yields one last empty piece, which is skipped;
    // `start` then lies past the end and the loop stops.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            // A ".." above the archive root is ignored.
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const auto& piece : parts)
        joined += (joined.empty() ? "" : "/") + piece;
    return joined;
}

// Keeps the trailing slash, so a file name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the root gives an empty string.
std::string folderOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels".
std::string relsPathOf(const std::string& part)
{
    return folderOf(part) + "_rels/" + part.substr(folderOf(part).size()) + ".rels";
}

bool endsWith(const std::string& text, const char* tail)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

QString describeZipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error structure, so it is copied before zip_error_fini releases it.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The index of a shared-string cell: plain digits in the common case, anything else
// (blanks, a sign) goes through the general conversion.
int sharedStringIndex(const std::string& value, bool* ok)
{
    // Nine digits reach at most 999999999, which fits an int, so the loop needs no overflow check.
    if (!value.empty() && value.size() <= 9) {
        int index = 0;
        bool digits = true;
        for (const char c : value) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            index = index * 10 + (c - '0');
        }
        if (digits) {
            *ok = true;
            return index;
        }
    }
    // Also takes empty and longer values; toInt clears *ok when the text is no number or does not
    // fit an int.
    return QString::fromUtf8(value.data(), int(value.size())).trimmed().toInt(ok);
}

// A text as stored, with the _xHHHH_ escapes undone; the escape scan is skipped when no
// escape can be present.
QString textOf(const std::string& stored)
{
    const QString text = QString::fromUtf8(stored.data(), int(stored.size()));
    return stored.find("_x") == std::string::npos ? text : unescapeXlsx(text);
}

} // namespace

XlsxPackage::~XlsxPackage()
{
    // Discarding closes the archive without writing anything back. Files opened from it must be
    // closed by then, so sheet parsers have to go first.
    if (m_zip)
        zip_discard(m_zip);
}

bool XlsxPackage::readPart(const std::string& part, std::string* data, QString* error) const
{
    // Part names are matched without regard to case. A null `error` lets a caller probe for an
    // optional part.
    const zip_int64_t index = zip_name_locate(m_zip, part.c_str(), ZIP_FL_NOCASE);
    zip_file_t* file = index < 0 ? nullptr : zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        if (error)
            *error = QStringLiteral("not an XLSX workbook: the part %1 is missing").arg(QString::fromStdString(part));
        return false;
    }
    // Inflate straight into a buffer of the announced size: growing it chunk by chunk costs
    // copies and page faults on every large part. The announced size is only a hint (a
    // damaged archive may lie), so the buffer still grows when it is too small.
    zip_stat_t st;
    zip_stat_init(&st);
    size_t expected = 0;
    // The announced size is trusted up to 1 GiB only, so a wrong figure cannot force a larger
    // allocation up front; bigger parts still get through by growing the buffer.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        expected = size_t(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 30));
    data->clear();
    data->resize(expected + 1); // one spare byte tells the end from a short announcement
    size_t filled = 0;
    zip_int64_t got = 0;
    for (;;) {
        // With a correct size N the buffer holds N + 1 bytes, so it is not full after the data and
        // the next read returns 0 without growth. With no announced size it starts at 1 byte and
        // grows to 1 + 65536 = 65537 once that is filled.
        if (filled == data->size())
            data->resize(data->size() + std::max<size_t>(data->size() / 2, 65536));
        got = zip_fread(file, &(*data)[filled], zip_uint64_t(data->size() - filled));
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    data->resize(filled);
    // Zero marks the end of the part and a negative count a read error, in which case `data` holds
    // only what came before it.
    const bool ok = got == 0;
    if (!ok && error) {
        *error = QStringLiteral("damaged workbook: cannot read %1 (%2)")
                     .arg(QString::fromStdString(part), QString::fromUtf8(zip_file_strerror(file)));
    }
    // Closed after the message is built, since the error text is fetched from the open file.
    zip_fclose(file);
    return ok;
}

bool XlsxPackage::open(const QString& path, QString* error)
{
    m_path = path;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        if (error)
            *error = QStringLiteral("file not found: %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        if (error) {
            if (code == ZIP_ER_NOZIP)
                *error =
                    QStringLiteral("not an XLSX workbook (not a zip archive): %1").arg(QDir::toNativeSeparators(path));
            else
                *error = QStringLiteral("cannot open workbook %1: %2")
                             .arg(QDir::toNativeSeparators(path), describeZipError(code));
        }
        return false;
    }

    // The package relationships name the workbook part; "xl/workbook.xml" when they do not.
    std::string workbookPart = "xl/workbook.xml";
    std::string data;
    // The null error makes this part optional: when it is missing, the default path set above
    // stays in force.
    if (readPart("_rels/.rels", &data, nullptr)) {
        SimpleXml rels;
        rels.onStart = [&](const char* name, const char** attributes) {
            const char* type = attribute(attributes, "Type");
            const char* target = attribute(attributes, "Target");
            // Only the end of the type is compared, because the URI before it differs between the
            // transitional and strict variants of the format.
            if (std::strcmp(name, "Relationship") == 0 && type && target && endsWith(type, "/officeDocument"))
                workbookPart = resolveTarget("", target);
        };
        // The result is ignored on purpose: after a parse error, the path found so far, or the
        // default, is still tried.
        rels.parse(data, nullptr, QString());
    }
    if (!readPart(workbookPart, &data, error))
        return false;

    struct SheetRef
    {
        QString name;
        std::string id;
    };
    std::vector<SheetRef> sheetRefs;
    SimpleXml workbook;
    workbook.onStart = [&](const char* name, const char** attributes) {
        if (std::strcmp(name, "sheet") == 0) {
            const char* sheetName = attribute(attributes, "name");
            // This finds the relationship id "r:id"; the separate "sheetId" attribute does not
            // match, because whole names are compared.
            const char* id = attribute(attributes, "id");
            // Sheets keep the order of the workbook part. A missing name or id becomes an empty
            // string and does not reject the sheet.
            sheetRefs.push_back({QString::fromUtf8(sheetName ? sheetName : ""), id ? id : ""});
        }
    };
    if (!workbook.parse(data, error, QString::fromStdString(workbookPart)))
        return false;

    std::map<std::string, std::string> targets;
    std::string sharedStringsPart;
    const std::string base = folderOf(workbookPart);
    if (readPart(relsPathOf(workbookPart), &data, nullptr)) {
        SimpleXml rels;
        rels.onStart = [&](const char* name, const char** attributes) {
            const char* id = attribute(attributes, "Id");
            const char* type = attribute(attributes, "Type");
            const char* target = attribute(attributes, "Target");
            if (std::strcmp(name, "Relationship") != 0 || !target)
                return;
            // Targets are relative to the workbook's folder: "worksheets/sheet1.xml" with base
            // "xl/" gives "xl/worksheets/sheet1.xml".
            const std::string resolved = resolveTarget(base, target);
            if (id)
                targets[id] = resolved;
            if (type && endsWith(type, "/sharedStrings"))
                sharedStringsPart = resolved;
        };
        rels.parse(data, nullptr, QString());
    }
    int number = 1;
    for (const auto& ref : sheetRefs) {
        auto found = targets.find(ref.id);
        // A sheet without a usable relationship is looked up by position, so the third one falls
        // back to "worksheets/sheet3.xml" under the base. `number` counts resolved sheets as well,
        // which keeps the positions right.
        const std::string part =
            found != targets.end() ? found->second : base + "worksheets/sheet" + std::to_string(number) + ".xml";
        m_sheets.push_back({ref.name, part});
        ++number;
    }
    if (m_sheets.empty()) {
        if (error)
            *error = QStringLiteral("not an XLSX workbook: it lists no sheets: %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Covers a package whose relationships do not mention the shared strings although the usual
    // part is there.
    if (sharedStringsPart.empty() && zip_name_locate(m_zip, (base + "sharedStrings.xml").c_str(), ZIP_FL_NOCASE) >= 0)
        sharedStringsPart = base + "sharedStrings.xml";
    // Having no shared strings at all is valid; a cell that then refers to one fails later, in
    // endElement.
    if (!sharedStringsPart.empty() && !parseSharedStrings(sharedStringsPart, error))
        return false;
    return true;
}

bool XlsxPackage::parseSharedStrings(const std::string& part, QString* error)
{
    std::string data;
    if (!readPart(part, &data, error))
        return false;
    std::string text;
    // One <si> may split its text over several runs, and their <t> texts are joined: "ab" and "cd"
    // become "abcd". Phonetic hints in <rPh> have <t> elements too, and the counter keeps these
    // out of the text.
    int depth = 0; // inside <si>
    int inText = 0;
    int phonetic = 0;
    SimpleXml sst;
    sst.onStart = [&](const char* name, const char**) {
        if (std::strcmp(name, "si") == 0) {
            depth = 1;
            text.clear();
        } else if (depth && std::strcmp(name, "rPh") == 0) {
            ++phonetic;
        } else if (depth && !phonetic && std::strcmp(name, "t") == 0) {
            ++inText;
        }
    };
    sst.onEnd = [&](const char* name) {
        if (std::strcmp(name, "si") == 0) {
            // An empty item is stored as well, because cells refer to strings by position and a
            // skipped one would shift all that follow.
            m_sharedStrings.push_back(textOf(text));
            depth = 0;
        } else if (std::strcmp(name, "rPh") == 0 && phonetic) {
            --phonetic;
        } else if (std::strcmp(name, "t") == 0 && inText) {
            --inText;
        }
    };
    sst.onText = [&](const char* chars, int length) {
        // Expat may deliver one text in several pieces, so it is appended, never assigned.
        if (inText)
            text.append(chars, size_t(length));
    };
    return sst.parse(data, error, QString::fromStdString(part));
}

// Only stores the arguments; start() has to succeed before pump() can read anything.
XlsxSheetParser::XlsxSheetParser(const XlsxPackage& package, int sheetIndex, bool scanOnly)
    : m_package(package), m_sheetIndex(sheetIndex), m_scanOnly(scanOnly)
{}

XlsxSheetParser::~XlsxSheetParser()
{
    if (m_parser)
        XML_ParserFree(m_parser);
    // The file belongs to the package's archive, so this parser must be destroyed while the
    // package still exists.
    if (m_file)
        zip_fclose(m_file);
}

// Called from within expat callbacks. Stopping the parser makes the running XML_Parse return an
// error, which ends pump(). Expat may still deliver a callback after the stop, so only the first
// message is kept.
void XlsxSheetParser::fail(const QString& text)
{
    if (m_error.isEmpty())
        m_error = text;
    if (m_parser)
        XML_StopParser(m_parser, XML_FALSE);
}

bool XlsxSheetParser::start(QString* error)
{
    if (m_sheetIndex < 0 || m_sheetIndex >= int(m_package.sheets().size())) {
        m_error = QStringLiteral("the workbook has no sheet %1").arg(m_sheetIndex);
    } else {
        const std::string& part = m_package.sheets()[m_sheetIndex].part;
        const zip_int64_t index = zip_name_locate(m_package.archive(), part.c_str(), ZIP_FL_NOCASE);
        m_file = index < 0 ? nullptr : zip_fopen_index(m_package.archive(), zip_uint64_t(index), 0);
        if (!m_file)
            m_error =
                QStringLiteral("damaged workbook: the sheet part %1 is missing").arg(QString::fromStdString(part));
    }
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        // Marks the parser as done, so a later pump() returns at once and does not touch the
        // missing file or parser.
        m_finished = true;
        return false;
    }
    m_parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(
        m_parser,
        [](void* self, const XML_Char* name, const XML_Char** attributes) {
            static_cast<XlsxSheetParser*>(self)->startElement(localName(name), attributes);
        },
        [](void* self, const XML_Char* name) { static_cast<XlsxSheetParser*>(self)->endElement(localName(name)); });
    XML_SetCharacterDataHandler(m_parser, [](void* self, const XML_Char* text, int length) {
        static_cast<XlsxSheetParser*>(self)->characters(text, length);
    });
    return true;
}

// One call may complete many rows or none. Rows completed by the last chunk are in rows() even
// though the result is false, so callers must collect them before they act on it.
bool XlsxSheetParser::pump()
{
    if (m_finished)
        return false;
    char buffer[65536];
    const zip_int64_t got = zip_fread(m_file, buffer, sizeof buffer);
    if (got < 0) {
        fail(QStringLiteral("damaged workbook: cannot read the sheet (%1)")
                 .arg(QString::fromUtf8(zip_file_strerror(m_file))));
        m_finished = true;
        return false;
    }
    // The empty read at the end is still passed to expat as the final piece, which is how a sheet
    // cut off in the middle gets reported.
    const bool last = got == 0;
    if (XML_Parse(m_parser, buffer, int(got), last) != XML_STATUS_OK) {
        // When fail() stopped the parser, its message is already set and says more than expat's
        // note about the abort.
        if (m_error.isEmpty()) {
            m_error = QStringLiteral("damaged workbook: the sheet is not valid XML (%1, line %2)")
                          .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))))
                          .arg(XML_GetCurrentLineNumber(m_parser));
        }
        m_finished = true;
        return false;
    }
    if (last)
        m_finished = true;
    return !m_finished;
}

void XlsxSheetParser::startElement(const char* name, const char** attributes)
{
    // Everything outside <sheetData>, such as column widths or merged ranges, is skipped.
    if (!m_inSheetData) {
        if (std::strcmp(name, "sheetData") == 0)
            m_inSheetData = true;
        return;
    }
    if (std::strcmp(name, "row") == 0) {
        const char* r = attribute(attributes, "r");
        // The row number is optional; without it the row follows the previous one. Numbers in the
        // file start at 1, so "5" gives index 4 and the next row defaults to 5.
        int index = m_nextRow;
        if (r) {
            bool ok = false;
            index = QByteArray(r).toInt(&ok) - 1;
            if (!ok || index < 0)
                return fail(QStringLiteral("damaged workbook: bad row number \"%1\"").arg(QString::fromUtf8(r)));
        }
        m_inRow = true;
        m_row = ParsedRow();
        m_row.index = index;
        m_nextRow = index + 1;
        m_nextCol = 0;
    } else if (std::strcmp(name, "c") == 0 && m_inRow) {
        m_inCell = true;
        m_cell = ParsedCell();
        // As with rows, a cell without a reference takes the column after the previous cell. From
        // a reference only the column is used; the row comes from the enclosing <row>.
        m_cell.col = m_nextCol;
        const char* ref = attribute(attributes, "r");
        if (ref) {
            int row = 0, col = 0;
            if (!parseCellReference(ref, &row, &col))
                return fail(QStringLiteral("damaged workbook: bad cell reference \"%1\"").arg(QString::fromUtf8(ref)));
            m_cell.col = col;
        }
        m_nextCol = m_cell.col + 1;
        const char* kind = attribute(attributes, "t");
        // Copied into a string because the attribute is gone once this callback returns, while
        // endElement needs it.
        m_cellKind = kind ? kind : "";
        m_cellHasValue = false;
        m_hasInline = false;
        m_value.clear();
        m_inlineText.clear();
        m_phoneticDepth = 0;
    } else if (m_inCell) {
        if (std::strcmp(name, "v") == 0) {
            m_cellHasValue = true;
            // m_textDepth acts as a selector, not a count: 1 sends text to m_value, 2 to
            // m_inlineText, and 0 drops it.
            m_textDepth = 1;
        } else if (std::strcmp(name, "is") == 0) {
            m_hasInline = true;
        } else if (std::strcmp(name, "rPh") == 0) {
            ++m_phoneticDepth;
        } else if (std::strcmp(name, "t") == 0 && m_hasInline && !m_phoneticDepth) {
            // A <t> counts only inside <is> and outside phonetic hints, so other text in the cell
            // is not picked up.
            m_textDepth = 2;
        }
    }
}

// The cell's value is interpreted only when </c> arrives, as its text may come in several pieces
// and across chunks.
void XlsxSheetParser::endElement(const char* name)
{
    if (!m_inSheetData)
        return;
    if (std::strcmp(name, "sheetData") == 0) {
        m_inSheetData = false;
    } else if (std::strcmp(name, "v") == 0 || std::strcmp(name, "t") == 0) {
        m_textDepth = 0;
    } else if (std::strcmp(name, "rPh") == 0) {
        if (m_phoneticDepth)
            --m_phoneticDepth;
    } else if (std::strcmp(name, "c") == 0 && m_inCell) {
        m_inCell = false;
        ParsedCell& cell = m_cell;
        if (m_cellKind == "s") {
            bool ok = false;
            const int index = sharedStringIndex(m_value, &ok);
            // Tested before the index, because a cell without <v> has an empty value that fails to
            // convert yet is blank, not damaged.
            if (!m_cellHasValue) {
                cell.type = CellType::Blank;
            } else if (!ok || index < 0 || index >= int(m_package.sharedStrings().size())) {
                return fail(QStringLiteral("damaged workbook: cell refers to missing shared string %1")
                                .arg(QString::fromUtf8(m_value.data(), int(m_value.size()))));
            } else {
                cell.type = CellType::String;
                // The index is checked in a scan too, but the text is fetched only when cells are
                // kept. QString shares its data, so this copy is not charged to m_keptBytes.
                if (!m_scanOnly)
                    cell.text = m_package.sharedStrings()[size_t(index)];
            }
        } else if (m_cellKind == "inlineStr" || (m_hasInline && m_cellKind.empty())) {
            // An <is> element marks an inline string even when the type attribute is missing.
            cell.type = CellType::String;
            if (!m_scanOnly) {
                cell.text = textOf(m_inlineText);
                m_keptBytes += size_t(cell.text.size()) * sizeof(QChar);
            }
        } else if (m_cellKind == "str" || m_cellKind == "d") {
            // These kinds carry their text directly in <v>, so it is kept as text and not looked
            // up in the shared strings.
            cell.type = m_cellHasValue ? CellType::String : CellType::Blank;
            if (!m_scanOnly) {
                cell.text = textOf(m_value);
                m_keptBytes += size_t(cell.text.size()) * sizeof(QChar);
            }
        } else if (m_cellKind == "b") {
            cell.type = m_cellHasValue ? CellType::Boolean : CellType::Blank;
            if (!m_scanOnly) {
                const QString value = QString::fromUtf8(m_value.data(), int(m_value.size()));
                // Exactly "1" means TRUE and any other value FALSE; saving compares with the same
                // word.
                cell.text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
        } else if (m_cellKind == "e") {
            cell.type = CellType::Error;
            if (!m_scanOnly)
                cell.text = QString::fromUtf8(m_value.data(), int(m_value.size()));
        } else if (!m_cellHasValue) {
            cell.type = CellType::Blank;
        } else {
            cell.type = CellType::Number;
            if (!m_scanOnly) {
                const QString value = QString::fromUtf8(m_value.data(), int(m_value.size())).trimmed();
                bool ok = false;
                const double number = value.toDouble(&ok);
                // A value that does not convert is kept as it was written.
                cell.text = ok ? numberText(number) : value;
            }
        }
        if (cell.type == CellType::Blank)
            return; // a styled cell without value holds nothing
        // The extents are one past the last used index, so a cell in row index 4 gives 5. They are
        // updated in a scan as well, and blank cells do not reach this point.
        if (m_row.index + 1 > m_lastRow)
            m_lastRow = m_row.index + 1;
        if (cell.col + 1 > m_lastCol)
            m_lastCol = cell.col + 1;
        if (!m_scanOnly) {
            m_row.cells.push_back(std::move(cell));
            // An estimate: the cell structure here, plus two bytes per character for texts the
            // cell owns, added above.
            m_keptBytes += sizeof(ParsedCell);
        }
    } else if (std::strcmp(name, "row") == 0 && m_inRow) {
        m_inRow = false;
        // Rows without kept cells are not handed out, so callers must go by the row's index and
        // not by its place in the queue.
        if (!m_scanOnly && !m_row.cells.empty())
            m_rows.push_back(std::move(m_row));
        // Checked after a whole row, so the limit can be passed by up to one row. The count covers
        // all cells since the start, including rows already taken by the caller. The default limit
        // is the largest size_t, which this test cannot exceed.
        if (!m_scanOnly && m_keptBytes > m_keepLimit) {
            // Too large to keep: measure the rest only; the rows are read again later.
            m_scanOnly = true;
            m_rowsDropped = true;
            m_rows.clear();
            m_rows.shrink_to_fit();
        }
    }
}

void XlsxSheetParser::characters(const char* data, int length)
{
    if (m_textDepth == 1)
        m_value.append(data, size_t(length));
    else if (m_textDepth == 2)
        m_inlineText.append(data, size_t(length));
}

} // namespace phv::workbook::detail
